// The output file on Unix: stat(2) to tell what the name leads to, a
// temporary made by mkostemp and held under flock, fchown and fchmod to give
// it the old file's owner and mode, fsync, and rename(2), which replaces the
// file in one step.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "logs_parts.h"
#include "stations.h"

namespace qth::logs {
namespace {

constexpr std::string_view TemporaryInfix = ".partial.";
constexpr std::size_t UniqueLength = 6;  // the letters mkostemp fills in
constexpr int MostTemporaryAttempts = 100;
constexpr int MostLinks = 40;  // as the system follows them

std::string Failure(const std::string& name, int error = errno) {
  return name + ": " + std::strerror(error);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file: a temporary may have been
// claimed, or renamed, in the meantime.
bool StillNamed(int fd, const std::filesystem::path& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
}

// The signals that end the program and can be caught take the temporary
// with it, as dropping it unfinished does; the handler reads only this copy
// of its name, and only while it is named. The program's own faults
// (SIGSEGV, SIGABRT and the like) are left alone, so that a core dump or a
// sanitizer's report is as it would be: the next Open removes what they
// leave.
constexpr std::array EndingSignals = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// A reader of a pipe that goes away and a file-size limit end the program
// by default. From the first Open to the program's end they are errors of
// the write instead (EPIPE, EFBIG), told as any other: a log to a pipe
// whose reader left, or past the limit, leaves nothing behind, and the
// messages to a standard error whose reader is gone, before the file is
// whole or after (when the stream flushes them at the exit), are lost
// without ending the run.
void IgnoreWriteSignals() {
  static const bool ignored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ}) ::sigaction(signal, &ignore, nullptr);
    return true;
  }();
  static_cast<void>(ignored);
}

std::array<char, 4096> signalledTemporary{};
volatile std::sig_atomic_t temporaryNamed = 0;
std::array<struct sigaction, EndingSignals.size()> previousEnding{};
std::array<bool, EndingSignals.size()> endingHandled{};

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (temporaryNamed != 0) ::unlink(signalledTemporary.data());
  // The action is back to the default, and the signal, held until this
  // returns, then ends the program as it would have.
  ::raise(signal);
}

void RemoveOnEndingSignals(const std::string& temporary) {
  if (temporary.size() >= signalledTemporary.size()) return;
  std::memcpy(signalledTemporary.data(), temporary.c_str(), temporary.size() + 1);
  temporaryNamed = 1;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : EndingSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    endingHandled[i] = ::sigaction(EndingSignals[i], nullptr, &previousEnding[i]) == 0 &&
                       previousEnding[i].sa_handler != SIG_IGN &&
                       ::sigaction(EndingSignals[i], &action, nullptr) == 0;
  }
}

// Once the temporary is renamed or removed; a signal that comes meanwhile
// finds no file of that name to remove.
void KeepOnEndingSignals() {
  temporaryNamed = 0;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    if (endingHandled[i]) ::sigaction(EndingSignals[i], &previousEnding[i], nullptr);
  endingHandled = {};
}

bool IsTemporaryOf(const std::string& entry, const std::string& file) {
  if (entry.size() != file.size() + TemporaryInfix.size() + UniqueLength ||
      !entry.starts_with(file) ||
      entry.compare(file.size(), TemporaryInfix.size(), TemporaryInfix.data(),
                    TemporaryInfix.size()) != 0)
    return false;
  for (std::size_t i = entry.size() - UniqueLength; i < entry.size(); ++i) {
    const char ch = entry[i];
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
      return false;
  }
  return true;
}

// A temporary of the file that no running program holds was left by a
// writer that ended before it could remove it: its lock went with it. It is
// claimed under that lock and removed only while its name still leads to
// the file locked, and only when it can be one of ours: a regular file with
// no other name, of this user or of the file's owner, whom a temporary
// written for them belongs to.
void RemoveLeftOvers(const std::filesystem::path& file, uid_t owner) {
  const std::filesystem::path directory =
      file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  const std::string base = file.filename().string();
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(directory, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    if (!IsTemporaryOf(entry->path().filename().string(), base)) continue;
    const std::filesystem::path path = directory / entry->path().filename();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        (info.st_uid == ::geteuid() || info.st_uid == owner) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// Opens a fresh file beside the target under a name no other run can have
// chosen, and locks it for as long as it is open. Another run's clean-up
// may claim it in the moment between making and locking; then another name
// is taken.
int CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    std::string name = file.string();
    name += TemporaryInfix;
    name.append(UniqueLength, 'X');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    const bool claimed = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!claimed && StillNamed(fd, name)) {
      temporary = name;
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The name of the file itself where `file` is a link, followed to its end:
// the temporary goes beside the target, and the rename replaces the target
// and keeps the link. A link to nothing leads to the file it names, which
// is made. False, errno set, where the links go round.
bool FollowLinks(std::filesystem::path& file) {
  for (int hop = 0; hop <= MostLinks; ++hop) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<std::size_t>(n));
    file = file.parent_path() / std::filesystem::path(target);
  }
  errno = ELOOP;
  return false;
}

// A name that leads to standard output or error (/dev/stdout, /dev/fd/2)
// is written through that very descriptor, its offset and its appending
// shared, as the shell set them up.
int StandardDescriptorOf(const struct stat& target) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && SameFile(info, target)) return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  return -2;
}

// A socket is written to as its server reads: connected to, as a stream.
int ConnectTo(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.native().size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// A user who made the file read-only, or who may not write into it, asked
// for it to be kept as it is: a rename would go behind their back. A file
// with no write bit is kept even for root, who may write into anything;
// opening it for writing without truncating asks the system for whatever
// other reason it has, and changes nothing.
std::string RefusalOf(const std::filesystem::path& file, const struct stat& info) {
  if ((info.st_mode & 0222) == 0) return "has no write permission, and is kept as it is";
  if (info.st_nlink > 1)
    return "has " + std::to_string(info.st_nlink) +
           " names (hard links), which a new file would part; write the log to another file, "
           "then copy it over";
  const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (handle_ >= 0) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    KeepOnEndingSignals();
    ::close(static_cast<int>(handle_));
  }
}

bool ReplacementFile::Open(const std::filesystem::path& file, std::string& error) {
  name_ = Quoted(file.string());
  file_ = file;
  IgnoreWriteSignals();
  const auto fail = [&](const std::string& why) {
    error = name_ + ": " + why;
    return false;
  };
  struct stat target {};
  const bool exists = ::stat(file.c_str(), &target) == 0;
  if (!exists && errno != ENOENT) return fail(std::strerror(errno));
  if (exists && S_ISDIR(target.st_mode)) return fail(std::strerror(EISDIR));
  if (exists && S_ISBLK(target.st_mode))
    return fail("is a disc's device; a log goes to a file, a pipe or a character device");
  if (exists) {
    int fd = StandardDescriptorOf(target);
    if (fd == -2 && !S_ISREG(target.st_mode))
      fd = S_ISSOCK(target.st_mode) ? ConnectTo(file)
                                    : ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) return fail(std::strerror(errno));
    if (fd >= 0) {
      handle_ = fd;
      return true;
    }
  }
  if (!FollowLinks(file_)) return fail(std::strerror(errno));
  // What the link led to must be what stat found: a name the system makes
  // up for a file (/proc/self/fd/N of a deleted one) is no name to replace.
  struct stat reached {};
  const bool found = ::lstat(file_.c_str(), &reached) == 0;
  if (found != exists || (exists && !SameFile(reached, target)))
    return fail("the link leads to a file that has no name of its own to replace");
  if (exists) {
    const std::string refusal = RefusalOf(file_, target);
    if (!refusal.empty()) return fail(refusal);
  }
  RemoveLeftOvers(file_, exists ? target.st_uid : ::geteuid());
  const int fd = CreateTemporary(file_, temporary_);
  if (fd < 0) return fail(std::strerror(errno));
  handle_ = fd;
  RemoveOnEndingSignals(temporary_.string());
  if (exists) {
    // A file replaced for another user (by root) stays theirs. The mode is
    // set after, since a change of owner may clear bits of it.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
        ::fchown(fd, target.st_uid, target.st_gid) != 0)
      return fail(std::string("its owner and group cannot be kept: ") + std::strerror(errno));
    // The permissions the user gave the old file, without set-id, sticky or
    // execute bits.
    static_cast<void>(::fchmod(fd, target.st_mode & 0666));
  } else {
    // Those of any new file rather than the temporary's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    static_cast<void>(::fchmod(fd, 0666 & ~mask));
  }
  return true;
}

bool ReplacementFile::Write(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Failure(name_, n < 0 ? errno : EIO);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReplacementFile::Finish(std::string& error) {
  const int fd = static_cast<int>(handle_);
  if (temporary_.empty()) {
    handle_ = -1;
    ::close(fd);
    return true;
  }
  if (::fsync(fd) != 0) {
    error = Failure(name_);
    return false;
  }
  if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
    error = Failure(name_);
    return false;
  }
  handle_ = -1;
  KeepOnEndingSignals();
  ::close(fd);
  // The rename lasts only once the directory reaches the disc too.
  const std::filesystem::path directory =
      file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
  return true;
}

bool IsStandardInput(const std::filesystem::path& file) {
  struct stat input {};
  struct stat named {};
  return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(file.c_str(), &named) == 0 &&
         SameFile(input, named);
}

bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code failed;
  if (std::filesystem::equivalent(a, b, failed)) return true;
  const auto full = [&failed](const std::filesystem::path& name) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(name, failed), failed);
  };
  const std::filesystem::path first = full(a);
  return !failed && first == full(b) && !failed;
}

}  // namespace qth::logs
