// One query and its answer, as the command line's batch and the logs both
// ask them: the options, the errors and their exit statuses, a station read
// from its words, the path between two, and the result line in each format.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy.h"
#include "numbers.h"

namespace qth {

inline constexpr std::string_view ProgramName = "qthgrids";

inline constexpr int UsageStatus = 2;
inline constexpr int QueryStatus = 1;

// A query that cannot be answered, or a command line that makes no sense:
// the message and the exit status it calls for.
struct CommandError {
  int status;
  std::string message;
};
[[noreturn]] void FailQuery(std::string message);
[[noreturn]] void FailUsage(std::string message);

// An argument as a message shows it: quoted, printable ASCII only (anything
// else as \xNN, so nothing read reaches a terminal as a control sequence),
// and cut short when long.
std::string Quoted(std::string_view argument);
// "qthgrids: " and the message, on a line of its own.
void WriteMessage(std::ostream& err, std::string_view message);

// ---- Coordinates and locators as written, to the end mark below ----
// A station's coordinates and locator read from text, as the queries, the
// logs and the command line's options read them (coordinates.cpp and
// exact_locator.cpp).

// Seconds of arc as a whole number of 10^-ExactDecimalPlaces seconds, so that
// any coordinate written with that many decimal places is held exactly.
__extension__ typedef unsigned __int128 ExactUnits;
inline constexpr int ExactDecimalPlaces = 20;
constexpr ExactUnits PowerOfTen(int exponent) {
  return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1);
}
inline constexpr ExactUnits ExactUnitsPerArcSecond = PowerOfTen(ExactDecimalPlaces);

enum class Axis { Latitude, Longitude };

// A coordinate as written: its parts as the entry form holds them, in single
// precision, and its magnitude exactly. The pole cap is applied to both.
struct Coordinate {
  float degrees = 0, minutes = 0, seconds = 0;
  bool negative = false;  // south or west
  ExactUnits exact = 0;
};
// `argument` is the word named in messages; `text` the coordinate inside it.
Coordinate ReadCoordinate(std::string_view text, Axis axis, std::string_view argument,
                          Arithmetic arithmetic);
// Seconds of arc as the entry form computes them from its parts.
ArcSeconds FormArcSeconds(const Coordinate& coordinate);

struct WrittenPosition {
  Coordinate lat, lon;
  Position Binary() const { return {FormArcSeconds(lat), FormArcSeconds(lon)}; }
};

// The locator of 8 or 10 characters of a coordinate exactly as written: no
// binary rounding, so a point written on a cell edge is in the cell that
// begins there.
std::string ExactLocator(const WrittenPosition& position, int length);

// The words of a query with coordinates as people paste them put together:
// "51°", "30.5′", "N" as one word, "51.5074," and "-0.1278" as
// "51.5074,-0.1278", and one argument holding blanks taken as the words
// between them. Words of no such form come back as they are.
class PastedWords {
 public:
  // Valid until the next call.
  std::span<const std::string_view> Of(std::span<const std::string_view> words);

 private:
  struct Piece {
    std::size_t start, length;
  };
  void Add(std::string_view piece);
  void Append(std::string_view glue, std::string_view piece);
  std::string_view View(const Piece& piece) const;

  std::string text_;
  std::vector<Piece> pieces_;
  std::vector<std::string_view> words_;
};

// A locator of 4, 6, 8 or 10 characters, checked place by place; returned in
// upper case.
std::string ReadLocator(std::string_view argument);

// Whether a word is a locator rather than a coordinate: it begins with a
// letter, not with a hemisphere letter before a digit (N051), and is no
// spelling of a non-number (nan, inf).
bool IsLocatorWord(std::string_view word);
// "51,5", "-0,1278", "51:30,5N": a comma between digits where a decimal
// point belongs, which could as well be a latitude and a longitude and so
// is neither.
bool IsDecimalComma(std::string_view word);
// "nan", "-inf", "Infinity" and the like, which no coordinate may be.
bool IsNonNumberWord(std::string_view word);
// ---- End of the coordinates and locators as written ----

enum class Command { Locator, Position, Path };
enum class Format { Text, Tsv, Json };

// The unit distances are given in. Kilometres are those the screens show,
// to 0.1 km; miles and nautical miles are those kilometres converted
// exactly (1.609344 and 1.852 km) and rounded half up to 0.1, so that
// they follow from the kilometres shown whatever the binary rounding.
enum class DistanceUnit { Kilometres, StatuteMiles, NauticalMiles };
DistanceUnit ReadDistanceUnit(std::string_view value);

struct Options {
  Command command = Command::Path;
  Format format = Format::Text;
  int length = ScreenLocatorLength;
  DistanceUnit unit = DistanceUnit::Kilometres;
  Arithmetic arithmetic = Arithmetic::Shortcuts;
};

// A distance given in km, in `unit` with one decimal and no blanks.
void AppendDistance(float km, DistanceUnit unit, Arithmetic arithmetic, std::string& line);

// The fields of a tab-separated or JSON result line, added in the order of
// their keys, which come in one or more groups. Each key list is written
// once and gives both the JSON keys and the tab-separated header.
class Fields {
 public:
  Fields(Format format, std::span<const std::string_view> keys, std::string& line)
      : format_(format), keys_(keys), line_(line) {}
  // The next group of keys, once the last group's fields are all added.
  void Then(std::span<const std::string_view> keys);
  // A quoted value is a JSON string, escaped where it must be.
  void Add(std::string_view value, bool quoted);
  // A field with no value: null in JSON, empty in tab-separated values.
  void AddNone();
  void AddDistance(float km, DistanceUnit unit, Arithmetic arithmetic);
  void AddBearing(float degrees, Arithmetic arithmetic);
  void Close();

 private:
  void NextKey();

  Format format_;
  std::span<const std::string_view> keys_;
  std::string& line_;
  std::size_t count_ = 0;  // in this group
  bool first_ = true;
};
// `text` as a JSON string, quotes and controls escaped.
void AppendJsonString(std::string& line, std::string_view text);
// Key groups joined into a tab-separated header, without its line end.
std::string TabJoined(std::initializer_list<std::span<const std::string_view>> groups);

// The figures of a path as shown: the short and the long path, the bearing
// and the long-path bearing. Two stations in one place have no direction
// between them, so no bearing.
struct PathFigures {
  PathResult result;
  bool hasBearing = true;
};
// Their keys in a unit: short_path_km, long_path_km, bearing_deg and
// long_path_bearing_deg, the first two named after the unit.
std::span<const std::string_view> PathFigureKeys(DistanceUnit unit);
void AddPathFigures(Fields& fields, const PathFigures& figures, DistanceUnit unit,
                    Arithmetic arithmetic);

// One end of a path, and the locator shown for it.
struct PathEnd {
  Position position;
  std::string locator;
};

// The home station stored in the current directory, read once and only
// when first asked for, by whichever thread asks first.
class HomeStationOnce {
 public:
  // None, with the reason in words, when there is no usable station.
  const std::optional<PathEnd>& Get();
  const std::string& Failure() const { return failure_; }

 private:
  std::once_flag read_;
  std::optional<PathEnd> home_;
  std::string failure_;
};

// What the queries share over a batch or a log: the home station file,
// read once and only when a query needs it, and the first half of the last
// path.
class QueryContext {
 public:
  explicit QueryContext(const Options& options) : QueryContext(options, nullptr) {}
  // The threads of one batch or log share one reading of the home station
  // file.
  QueryContext(const Options& options, HomeStationOnce* sharedHome)
      : options_(options), home_(sharedHome != nullptr ? *sharedHome : ownHome_) {}
  const Options& options() const { return options_; }

  // The home station stored in the current directory; a query fails when
  // there is none.
  const PathEnd& Home();
  const PathStart& PathFrom(const Position& home);
  // The path between two stations, by the arithmetic the options choose.
  PathFigures Path(const Position& from, const Position& to);
  // A query's words as pasted, put together (see PastedWords); the room is
  // kept from one query to the next.
  std::span<const std::string_view> Pasted(std::span<const std::string_view> words) {
    return pasted_.Of(words);
  }

 private:
  const Options& options_;
  HomeStationOnce ownHome_;
  HomeStationOnce& home_;
  std::optional<Position> lastHome_;
  PathStart lastPath_;
  PastedWords pasted_;
};

// One station, a locator or a position, from its words.
PathEnd ReadStation(std::span<const std::string_view> words, Arithmetic arithmetic);

// The header line of a tab-separated output, without its line end.
std::string TsvHeader(const Options& options);
// Answers one query, the words after the command, appending its output line
// (without the line end) to `line`.
void AnswerQuery(QueryContext& context, std::span<const std::string_view> words, std::string& line);
// An error in place of a batch line's result.
void AppendErrorLine(Format format, long lineNumber, std::string_view message, std::string& line);

}  // namespace qth
