#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage.h"

namespace qth {
namespace {

constexpr std::string_view TemporarySuffix = ".partial.XXXXXX";

std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The new file keeps the permissions the user gave the old one, without
// set-id, sticky or execute bits; with no old file it gets those of any new
// file rather than the temporary's private ones.
void GiveModeOf(const std::filesystem::path& file, int fd) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    static_cast<void>(::fchmod(fd, info.st_mode & 0666));
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  static_cast<void>(::fchmod(fd, 0666 & ~mask));
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (handle_ < 0) return;
  ::unlink(temporary_.c_str());
  ::close(static_cast<int>(handle_));
}

bool ReplacementFile::Open(const std::filesystem::path& file, std::string& error) {
  file_ = file;
  std::string name = file.string();
  name += TemporarySuffix;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failure(file.string());
    return false;
  }
  temporary_ = name;
  handle_ = fd;
  GiveModeOf(file, fd);
  return true;
}

bool ReplacementFile::Write(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Failure(temporary_.string());
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReplacementFile::Finish(std::string& error) {
  const int fd = static_cast<int>(handle_);
  if (::fsync(fd) != 0) {
    error = Failure(temporary_.string());
    return false;
  }
  if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
    error = Failure(file_.string());
    return false;
  }
  handle_ = -1;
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
         input.st_dev == named.st_dev && input.st_ino == named.st_ino;
}

}  // namespace qth
