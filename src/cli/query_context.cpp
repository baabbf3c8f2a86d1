#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli_parts.h"
#include "storage.h"

namespace qth::cli {
namespace {

constexpr char EndOfData = 26;
// The full screen reads no more of the home station file than this; reading
// the same bytes gives the same verdict on it.
constexpr std::size_t MostHomeFileBytes = 64 * 1024;

// The start of a regular file, or nothing with the reason in `failure`.
// Nothing here creates or changes the file.
std::optional<std::string> ReadFileStart(const char* name, std::string& failure) {
  // O_NONBLOCK: a FIFO in the file's place must not hang the query.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = errno == ENOENT ? std::string("there is no ") + name + " in this directory"
                              : std::string(name) + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.emplace(MostHomeFileBytes, '\0');
    std::size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::string(name) + " cannot be read: " + std::strerror(errno);
        bytes.reset();
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (bytes) bytes->resize(got);
  } else {
    failure = std::string(name) + " is not a regular file";
  }
  ::close(fd);
  return bytes;
}

std::optional<Place> ReadStoredHome(std::string& failure) {
  const std::optional<std::string> bytes = ReadFileStart(HomeStationFileName, failure);
  if (!bytes) return std::nullopt;
  if (bytes->empty() || (*bytes)[0] == EndOfData) {
    failure = std::string("no home station is stored in ") + HomeStationFileName;
    return std::nullopt;
  }
  HomeStation home;
  if (!ReadHomeStationText(*bytes, home)) {
    failure = std::string(HomeStationFileName) + " holds no usable home station";
    return std::nullopt;
  }
  return Place{HomeStationPosition(home), home.Locator};
}

bool SameBits(const Position& a, const Position& b) {
  return std::bit_cast<std::uint64_t>(a.lat) == std::bit_cast<std::uint64_t>(b.lat) &&
         std::bit_cast<std::uint64_t>(a.lon) == std::bit_cast<std::uint64_t>(b.lon);
}

}  // namespace

const Place& QueryContext::StoredHome() {
  if (!homeRead_) {
    homeRead_ = true;
    home_ = ReadStoredHome(homeFailure_);
  }
  if (!home_) FailQuery("no home station: " + homeFailure_ + "; give both stations");
  return *home_;
}

// A log of contacts from one station repeats its home; the first half of
// the path is then worked once.
const HomePath& QueryContext::PathFrom(const Position& home) {
  if (!lastHome_ || !SameBits(*lastHome_, home)) {
    lastPath_ = BeginPathResult(home);
    lastHome_ = home;
  }
  return lastPath_;
}

}  // namespace qth::cli
