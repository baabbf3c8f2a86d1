#include <cmath>
#include <cstdlib>
#include <optional>

#include "file_layer.h"
#include "numbers.h"
#include "stations.h"
#include "storage.h"

namespace qth {
namespace {

constexpr char EndOfData = 26;
constexpr std::size_t FieldColumns = 14;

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
  return InRange(minutes, 0, MinuteLimit) && InRange(seconds, 0, MinuteLimit);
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
  // The form caps a latitude of 90 degrees at 89 degrees 59 minutes.
  return home.LatDegrees >= 0 && home.LatDegrees < PoleDegrees &&
         FormCouldGive(home.LatDegrees, home.LatMinutes, home.LatSeconds) &&
         (home.LatHemisphere == "N" || home.LatHemisphere == "S") &&
         InRange(home.LonDegrees, 0, LongitudeDegreeLimit) &&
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

// Compared in the system's own characters, so that no other name in the
// directory need be converted (or be convertible) to compare it.
bool IsTemporaryName(const std::filesystem::path& name, const std::filesystem::path& file) {
  using file_layer::TemporaryInfix;
  const auto& n = name.native();
  const auto& f = file.native();
  const std::size_t prefix = f.size() + TemporaryInfix.size();
  if (n.size() != prefix + file_layer::UniqueLength || n.compare(0, f.size(), f) != 0) return false;
  for (std::size_t i = 0; i < TemporaryInfix.size(); ++i)
    if (n[f.size() + i] != static_cast<unsigned char>(TemporaryInfix[i])) return false;
  for (std::size_t i = prefix; i < n.size(); ++i)
    if (!file_layer::IsUniqueLetter(n[i])) return false;
  return true;
}

// Only a kill that cannot be caught, or a power cut, leaves a temporary
// behind; the next start removes it, unless its writer is still going.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  const std::filesystem::path fileName = file.filename();
  // A directory that cannot be read to its end only leaves temporaries behind:
  // the range-for's increment would throw instead.
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path name = it->path().filename();
    if (IsTemporaryName(name, fileName)) file_layer::RemoveIfLeftOver(it->path());
  }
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
  return file_layer::ReplaceWhole(file, HomeStationFileText(home));
}

}  // namespace qth
