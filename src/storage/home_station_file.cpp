#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "numbers.h"
#include "storage.h"

namespace qth {
namespace {

constexpr char EndOfData = 26;
constexpr std::size_t FieldColumns = 14;
// The file the program writes is under 150 bytes; more than this is no home
// station file, and reading on would only spend memory.
constexpr std::size_t MostBytesRead = 64 * 1024;
constexpr float HighestMinutes = 59.99f;  // the entry form's limit, in single precision

std::string HeaderText() {
  return std::string("QTHGRIDS VER. 3 ") + static_cast<char>(150) + " HOME STATION DATA FILE";
}

// A number and the blanks that bring the line to the next multiple of 14
// columns; a text ending exactly on one still gets a whole field of blanks.
void AppendNumberField(std::string& line, float value) {
  line += PlainNumberText(value);
  line.append(FieldColumns - line.size() % FieldColumns, ' ');
}

std::string AngleLine(float degrees, float minutes, float seconds, const std::string& letter) {
  std::string line;
  AppendNumberField(line, degrees);
  AppendNumberField(line, minutes);
  AppendNumberField(line, seconds);
  return line + letter;
}

// The file read as a stream of items: texts up to a comma or a line end,
// numbers up to a blank, comma or line end.
class ItemReader {
 public:
  explicit ItemReader(std::string_view data) : data_(data.substr(0, data.find(EndOfData))) {}

  std::optional<std::string> TextItem() {
    SkipBlanks();
    if (pos_ == data_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r') ++pos_;
    std::string item(data_.substr(start, pos_ - start));
    ConsumeSeparator();
    return item;
  }

  std::optional<float> NumberItem() {
    SkipBlanks();
    if (pos_ == data_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != ',' && data_[pos_] != '\r')
      ++pos_;
    std::string_view item = data_.substr(start, pos_ - start);
    SkipBlanks();
    ConsumeSeparator();
    return ParseNumber(item);
  }

 private:
  void SkipBlanks() {
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
  }
  void ConsumeSeparator() {
    if (pos_ == data_.size()) return;
    if (data_[pos_] == ',') {
      ++pos_;
    } else if (data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    }
  }

  static bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

  // Only plain decimal numbers count: strtof alone would also take "inf",
  // "nan" and hexadecimal forms, which no home station file holds.
  static std::optional<float> ParseNumber(std::string_view item) {
    std::string text(item);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'D')) {
      text[i++] = 'E';  // the double-precision exponent letter means the same
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      std::size_t exponentDigits = 0;
      while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
      if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return std::strtof(text.c_str(), nullptr);
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

// A NaN fails both comparisons, so it is never in range.
bool InRange(float value, float low, float high) {
  return value >= low && value <= high;
}

bool ValidMinutesAndSeconds(float minutes, float seconds) {
  return InRange(minutes, 0, HighestMinutes) && InRange(seconds, 0, HighestMinutes);
}

bool InLetters(char ch, char first, char last) {
  return ch >= first && ch <= last;
}

bool ValidLocator(const std::string& locator) {
  return locator.size() == 6 && InLetters(locator[0], 'A', 'R') &&
         InLetters(locator[1], 'A', 'R') && InLetters(locator[2], '0', '9') &&
         InLetters(locator[3], '0', '9') && InLetters(locator[4], 'A', 'X') &&
         InLetters(locator[5], 'A', 'X');
}

// Only what the store screen can write is taken; this also keeps anything
// that might reach the terminal as a control sequence out of the record.
bool StoreScreenCouldWrite(const HomeStation& home) {
  return home.LatDegrees >= 0 && home.LatDegrees < 90 &&
         ValidMinutesAndSeconds(home.LatMinutes, home.LatSeconds) &&
         (home.LatHemisphere == "N" || home.LatHemisphere == "S") &&
         InRange(home.LonDegrees, 0, 180) &&
         ValidMinutesAndSeconds(home.LonMinutes, home.LonSeconds) &&
         (home.LonHemisphere == "E" || home.LonHemisphere == "W") && ValidLocator(home.Locator);
}

bool ReadAngle(ItemReader& reader, float& degrees, float& minutes, float& seconds,
               std::string& letter) {
  auto d = reader.NumberItem();
  auto m = reader.NumberItem();
  auto s = reader.NumberItem();
  auto l = reader.TextItem();
  if (!d || !m || !s || !l) return false;
  degrees = *d, minutes = *m, seconds = *s, letter = *l;
  return true;
}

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

// The contents of the file, or nothing when it cannot be made or read.
std::optional<std::string> ReadOrCreate(const std::filesystem::path& file) {
  // Creating leaves a present file as it is; O_NONBLOCK keeps a FIFO put in
  // its place from hanging the start.
  int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) bytes = ReadUpToLimit(fd);
  ::close(fd);
  return bytes;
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

// The replacement keeps the permissions the user gave the old file.
void KeepModeOf(const std::filesystem::path& file, int fd) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    static_cast<void>(::fchmod(fd, info.st_mode & 07777));
}

// The rename is durable only once the directory itself reaches the disc.
void SyncDirectory(const std::filesystem::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

// Opens a fresh file beside the target; the process id keeps two runs in
// one directory from sharing it.
int CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = file;
    temporary += '.';
    temporary += std::to_string(::getpid());
    temporary += '.';
    temporary += std::to_string(attempt);
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Written in full beside the target, on the disc, then renamed over it: a
// crash, a full disc or a kill leaves the old file or the new one, never a
// torn one.
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temporary;
  int fd = CreateTemporary(file, temporary);
  if (fd < 0) return false;
  KeepModeOf(file, fd);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  std::filesystem::path directory = file.parent_path();
  SyncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
  return true;
}

// The process id in a temporary's name: "<file>.<pid>.<attempt>.tmp".
std::optional<pid_t> TemporaryOwner(const std::string& name, const std::string& file) {
  const std::string prefix = file + ".", suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() ||
      middle.find_first_not_of("0123456789.") != std::string::npos ||
      middle.find('.', dot + 1) != std::string::npos)
    return std::nullopt;
  return static_cast<pid_t>(std::strtol(middle.c_str(), nullptr, 10));
}

// Only a kill that cannot be caught, or a power cut, leaves a temporary
// behind; the next start removes it, unless its run is still going.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  // A directory that cannot be read to its end only leaves temporaries behind:
  // the range-for's increment would throw instead.
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const auto& entry = *it;
    std::optional<pid_t> owner =
        TemporaryOwner(entry.path().filename().string(), file.filename().string());
    if (!owner || *owner <= 0) continue;
    bool running = ::kill(*owner, 0) == 0 || errno == EPERM;
    std::error_code ignored;
    if (!running && entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
  }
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

std::string HomeStationFileText(const HomeStation& home) {
  const std::string lineEnd = "\r\n";
  return HeaderText() + lineEnd +
         AngleLine(home.LatDegrees, home.LatMinutes, home.LatSeconds, home.LatHemisphere) +
         lineEnd +
         AngleLine(home.LonDegrees, home.LonMinutes, home.LonSeconds, home.LonHemisphere) +
         lineEnd + home.Locator + lineEnd;
}

bool ReadHomeStationText(std::string_view bytes, HomeStation& home) {
  ItemReader reader(bytes);
  HomeStation read;
  bool complete =
      reader.TextItem() &&
      ReadAngle(reader, read.LatDegrees, read.LatMinutes, read.LatSeconds, read.LatHemisphere) &&
      ReadAngle(reader, read.LonDegrees, read.LonMinutes, read.LonSeconds, read.LonHemisphere);
  if (!complete) return false;
  auto locator = reader.TextItem();
  if (!locator) return false;
  read.Locator = *locator;
  if (!StoreScreenCouldWrite(read)) return false;
  read.Known = true;
  home = read;
  return true;
}

void LoadHomeStation(HomeStation& home, const std::filesystem::path& file) {
  home = HomeStation{};
  RemoveStaleTemporaries(file);
  std::optional<std::string> bytes = ReadOrCreate(file);
  if (!bytes || bytes->empty() || (*bytes)[0] == EndOfData) return;
  ReadHomeStationText(*bytes, home);
}

bool SaveHomeStationFile(const HomeStation& home, const std::filesystem::path& file) {
  const std::string bytes = HomeStationFileText(home);
  EndingSignalsHeld held;
  return ReplaceFile(file, bytes);
}

}  // namespace qth
