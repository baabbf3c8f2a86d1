// The home station file on Unix: open(2) without following links, a
// temporary made by mkostemp and held under flock, fsync of the file and of
// its directory, and rename(2), which replaces the file in one step.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "file_layer.h"
#include "storage.h"

namespace qth::file_layer {
namespace {

constexpr int MostTemporaryAttempts = 100;

std::optional<std::string> ReadUpToLimit(int fd) {
  std::string data(MostBytesRead, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  return data;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The replacement keeps the read and write permissions the user gave the
// old file, and never more: the set-id, sticky and execute bits have no
// place on data. Where no plain file stands (none, or a link, whose target
// must lend it nothing) it gets those of any new file, not the temporary's
// private ones.
void KeepModeOf(const std::filesystem::path& file, int fd) {
  constexpr mode_t DataBits = 0666;
  struct stat info {};
  mode_t mode = 0;
  if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mode = info.st_mode & DataBits;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = DataBits & ~mask;
  }
  static_cast<void>(::fchmod(fd, mode));
}

// The rename is durable only once the directory itself reaches the disc.
void SyncDirectory(const std::filesystem::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

// A user who made the file read-only, or who may not write into it, asked
// for it to be kept as it is; replacing it by a rename would go behind their
// back. A file with no write bit at all is kept even for root, who may write
// into anything. Opening it for writing without truncating asks the system,
// for whatever other reason it has, and changes nothing; O_NONBLOCK keeps a
// FIFO from hanging the store. A link is not followed: the rename replaces
// the link itself and leaves its target alone.
bool MayWriteInto(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISLNK(info.st_mode)) return true;
  if (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) return false;
  int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  ::close(fd);
  return true;
}

// Whether the name still leads to the open file: a temporary may have been
// claimed, or renamed, in the meantime.
bool StillNamed(int fd, const std::filesystem::path& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens a fresh file beside the target under a name no other run can have
// chosen, and locks it for as long as it is open: a start that finds one of
// these unlocked knows its writer is gone, whatever process ids a container
// hands out. A start may claim it in the moment between making and locking;
// then another name is taken. Where the file system has no locks at all the
// temporary goes unlocked, and a start in that moment only makes the rename,
// and so the store, fail.
int CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    std::string name = file.string();
    name += TemporaryInfix;
    name.append(UniqueLength, 'X');  // the pattern mkostemp fills in
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    bool claimed = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!claimed && StillNamed(fd, name)) {
      temporary = name;
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

// Written in full beside the target, on the disc, then renamed over it: a
// crash, a full disc or a kill leaves the old file or the new one, never a
// torn one. The temporary is closed, and its lock let go, only once it has
// its final name or is gone; fsync has by then told of any write error.
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes) {
  if (!MayWriteInto(file)) return false;
  std::filesystem::path temporary;
  int fd = CreateTemporary(file, temporary);
  if (fd < 0) return false;
  KeepModeOf(file, fd);
  bool ok =
      WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  ::close(fd);
  if (!ok) return false;
  std::filesystem::path directory = file.parent_path();
  SyncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
  return true;
}

// Opens the file to read it, making it empty first when it is absent and
// `create` is set. Only a plain file of that very name is ever made: with
// O_EXCL the open refuses any link in its place, dangling or not, so a link
// planted there never makes its target. Reading through a link changes
// nothing. O_NONBLOCK keeps a FIFO put in the file's place from hanging the
// reader.
int OpenToRead(const std::filesystem::path& file, bool create) {
  constexpr int Reading = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(file.c_str(), Reading);
  if (fd >= 0 || errno != ENOENT || !create) return fd;
  fd = ::open(file.c_str(), Reading | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  // Made by another start in the meantime, or a dangling link, which stays
  // absent.
  return ::open(file.c_str(), Reading);
}

// Holds off the signals that end the program while the temporary exists;
// they are served as soon as it has been renamed or removed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

// A temporary that no running program holds was left by a writer that ended
// before renaming it. It is claimed under its lock and removed only while
// its name still leads to the file locked, and only when it can be one of
// ours: a small regular file of this user with no other name.
void RemoveIfLeftOver(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      info.st_nlink == 1 && static_cast<std::size_t>(info.st_size) <= MostBytesRead &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
    ::unlink(path.c_str());
  ::close(fd);
}

bool ReplaceWhole(const std::filesystem::path& file, std::string_view bytes) {
  EndingSignalsHeld held;
  return ReplaceFile(file, bytes);
}

}  // namespace qth::file_layer

namespace qth {

HomeStationFileBytes ReadHomeStationBytes(const std::filesystem::path& file, bool create) {
  const int fd = file_layer::OpenToRead(file, create);
  if (fd < 0)
    return {errno == ENOENT ? HomeStationFileBytes::Absent : HomeStationFileBytes::Unreadable,
            {},
            errno};
  HomeStationFileBytes read;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    read.outcome = HomeStationFileBytes::NotRegular;
  } else if (std::optional<std::string> bytes = file_layer::ReadUpToLimit(fd)) {
    read.bytes = std::move(*bytes);
  } else {
    read = {HomeStationFileBytes::Unreadable, {}, errno};
  }
  ::close(fd);
  return read;
}

std::string FileErrorText(int error) {
  return std::strerror(error);
}

}  // namespace qth
