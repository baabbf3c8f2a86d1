#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "logs_parts.h"
#include "stations.h"

namespace qth::logs {
namespace {

constexpr std::string_view TemporarySuffix = ".partial.XXXXXX";

// The file named as every message names a file, whatever its characters.
std::string Failure(const std::string& what) {
  return Quoted(what) + ": " + std::strerror(errno);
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

// A log can take long enough to be interrupted: the signals that end the
// program take the temporary with them, as dropping it unfinished does. The
// handler reads only this copy of its name, and only while it is named.
constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<char, 4096> signalledTemporary{};
volatile std::sig_atomic_t temporaryNamed = 0;
std::array<struct sigaction, EndingSignals.size()> previousActions{};
std::array<bool, EndingSignals.size()> handled{};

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
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    handled[i] = ::sigaction(EndingSignals[i], nullptr, &previousActions[i]) == 0 &&
                 previousActions[i].sa_handler != SIG_IGN &&
                 ::sigaction(EndingSignals[i], &action, nullptr) == 0;
  }
}

// Once the temporary is renamed or removed; a signal that comes meanwhile
// finds no file of that name to remove.
void KeepOnEndingSignals() {
  temporaryNamed = 0;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    if (handled[i]) ::sigaction(EndingSignals[i], &previousActions[i], nullptr);
  handled = {};
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (handle_ < 0) return;
  ::unlink(temporary_.c_str());
  KeepOnEndingSignals();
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
  RemoveOnEndingSignals(name);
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
         input.st_dev == named.st_dev && input.st_ino == named.st_ino;
}

}  // namespace qth::logs
