#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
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
// A temporary is "<file>.saving." and six letters or digits that make its
// name unique; nothing else is taken for one.
constexpr std::string_view TemporaryInfix = ".saving.";
constexpr std::string_view UniqueTemplate = "XXXXXX";
constexpr std::string_view UniqueLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int MostTemporaryAttempts = 100;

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
// numbers up to a blank, comma or line end. A line may end in CR LF, as the
// program writes it, or in a plain LF, as an editor may save it.
class ItemReader {
 public:
  explicit ItemReader(std::string_view data) : data_(data.substr(0, data.find(EndOfData))) {}

  std::optional<std::string> TextItem() {
    SkipBlanks();
    if (pos_ == data_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEnd(data_[pos_])) ++pos_;
    std::string item(data_.substr(start, pos_ - start));
    ConsumeSeparator();
    return item;
  }

  std::optional<float> NumberItem() {
    SkipBlanks();
    if (pos_ == data_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != ',' &&
           !IsLineEnd(data_[pos_]))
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
    } else if (data_[pos_] == '\n') {
      ++pos_;
    }
  }

  static bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }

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

bool HasFraction(float value) {
  return std::floor(value) != value;
}

// The entry form ends an angle at the first part typed with a decimal point
// and leaves the parts after it at 0.
bool FormCouldGive(float degrees, float minutes, float seconds) {
  if (!ValidMinutesAndSeconds(minutes, seconds)) return false;
  if (HasFraction(degrees)) return minutes == 0 && seconds == 0;
  return !HasFraction(minutes) || seconds == 0;
}

// Only what the store screen can write is taken; this also keeps anything
// that might reach the terminal as a control sequence out of the record. The
// locator must be the one the co-ordinates give: another would be shown for
// the station and judged as its place.
bool StoreScreenCouldWrite(const HomeStation& home) {
  return home.LatDegrees >= 0 && home.LatDegrees < 90 &&
         FormCouldGive(home.LatDegrees, home.LatMinutes, home.LatSeconds) &&
         (home.LatHemisphere == "N" || home.LatHemisphere == "S") &&
         InRange(home.LonDegrees, 0, 180) &&
         FormCouldGive(home.LonDegrees, home.LonMinutes, home.LonSeconds) &&
         (home.LonHemisphere == "E" || home.LonHemisphere == "W") &&
         home.Locator == PositionToLocator(HomeStationPosition(home));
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
    name += UniqueTemplate;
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

bool IsTemporaryName(std::string_view name, const std::string& file) {
  const std::size_t prefix = file.size() + TemporaryInfix.size();
  if (name.size() != prefix + UniqueTemplate.size() || name.substr(0, file.size()) != file ||
      name.substr(file.size(), TemporaryInfix.size()) != TemporaryInfix)
    return false;
  return name.substr(prefix).find_first_not_of(UniqueLetters) == std::string_view::npos;
}

// The previous version named its temporaries "<file>.<pid>.<n>.tmp" and
// judged them by whether that process still ran. Those it left go by the
// same rule, this process counting as none (it has stored nothing yet),
// so that the pile a container's process 1 collected goes too.
bool IsEarlierTemporaryName(std::string_view name, const std::string& file) {
  constexpr std::string_view Suffix = ".tmp";
  if (!name.starts_with(file + ".") || !name.ends_with(Suffix)) return false;
  const std::string_view middle =
      name.substr(file.size() + 1, name.size() - file.size() - 1 - Suffix.size());
  const std::size_t dot = middle.find('.');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 10 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dot == std::string_view::npos || !digits(middle.substr(0, dot)) ||
      !digits(middle.substr(dot + 1)))
    return false;
  const long pid = std::strtol(std::string(middle.substr(0, dot)).c_str(), nullptr, 10);
  return pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// A temporary that no running program holds was left by a writer that ended
// before renaming it. It is claimed under its lock and removed only while
// its name still leads to the file locked, and only when it can be one of
// ours: a small regular file of this user with no other name.
void RemoveIfStale(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      info.st_nlink == 1 && static_cast<std::size_t>(info.st_size) <= MostBytesRead &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
    ::unlink(path.c_str());
  ::close(fd);
}

// Only a kill that cannot be caught, or a power cut, leaves a temporary
// behind; the next start removes it, unless its writer is still going.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  const std::string fileName = file.filename().string();
  // A directory that cannot be read to its end only leaves temporaries behind:
  // the range-for's increment would throw instead.
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name, fileName) || IsEarlierTemporaryName(name, fileName))
      RemoveIfStale(it->path());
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

HomeStationFileBytes ReadHomeStationBytes(const std::filesystem::path& file, bool create) {
  const int fd = OpenToRead(file, create);
  if (fd < 0)
    return {errno == ENOENT ? HomeStationFileBytes::Absent : HomeStationFileBytes::Unreadable,
            {},
            errno};
  HomeStationFileBytes read;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    read.outcome = HomeStationFileBytes::NotRegular;
  } else if (std::optional<std::string> bytes = ReadUpToLimit(fd)) {
    read.bytes = std::move(*bytes);
  } else {
    read = {HomeStationFileBytes::Unreadable, {}, errno};
  }
  ::close(fd);
  return read;
}

bool HoldsNoStation(std::string_view bytes) {
  return bytes.empty() || bytes[0] == EndOfData;
}

void LoadHomeStation(HomeStation& home, const std::filesystem::path& file) {
  home = HomeStation{};
  RemoveStaleTemporaries(file);
  const HomeStationFileBytes read = ReadHomeStationBytes(file, true);
  if (read.outcome != HomeStationFileBytes::Read || HoldsNoStation(read.bytes)) return;
  home.OnDisc = ReadHomeStationText(read.bytes, home);
}

bool SaveHomeStationFile(const HomeStation& home, const std::filesystem::path& file) {
  const std::string bytes = HomeStationFileText(home);
  EndingSignalsHeld held;
  return ReplaceFile(file, bytes);
}

}  // namespace qth
