// One query and its answer, as the command line's batch and the logs both
// ask them: the options, the errors and their exit statuses, a station read
// from its words, the path between two, and the result line in each format.
#pragma once

#include <array>
#include <cstddef>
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
#include "stations.h"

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

// "qthgrids: " and the message, on a line of its own.
void WriteMessage(std::ostream& err, std::string_view message);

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
// read once and only when a query needs it, and the first half of the path
// from each of the last few homes.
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
  // The same for each query's stations, several at a time; the figures the
  // same, bit for bit, as Path's. Without bearings, for figures that show
  // only the distances, the bearings are not worked out where they need not
  // be, and are not to be shown.
  void Paths(std::span<struct PathQuery> queries, bool withBearings = true);
  // A query's words as pasted, put together (see PastedWords); the room is
  // kept from one query to the next.
  std::span<const std::string_view> Pasted(std::span<const std::string_view> words) {
    return pasted_.Of(words);
  }

 private:
  const Options& options_;
  HomeStationOnce ownHome_;
  HomeStationOnce& home_;
  // The first halves from the last homes, the oldest replaced first: a log
  // whose home alternates among a few stations works each half once.
  struct KnownStart {
    static constexpr std::size_t NotWaiting = static_cast<std::size_t>(-1);
    Position home;
    PathStart start;
    // In Paths, the home's place among those waiting to be begun.
    std::size_t waiting = NotWaiting;
  };
  static constexpr std::size_t KnownStarts = 4;
  std::array<KnownStart, KnownStarts> knownStarts_{};
  std::size_t knownCount_ = 0, nextKnown_ = 0;
  void Remember(const Position& home, const PathStart& start);
  // Paths' room, kept from one chunk to the next.
  std::vector<Position> homes_, dxs_;
  std::vector<PathStart> starts_, newStarts_;
  std::vector<std::size_t> unknown_;
  std::vector<PathResult> results_;
  PastedWords pasted_;
};

// One station, a locator or a position, from its words. What the station
// library refuses, here and in a query, fails the query with its message.
PathEnd ReadStation(std::span<const std::string_view> words, Arithmetic arithmetic);

// The header line of a tab-separated output, without its line end.
std::string TsvHeader(const Options& options);
// Answers one query, the words after the command, appending its output line
// (without the line end) to `line`.
void AnswerQuery(QueryContext& context, std::span<const std::string_view> words, std::string& line);
// The stations of a path query and the path between them: one station is
// the far end of a path from the stored home station. `command` names the
// command in the usage messages ("path needs one or two stations").
struct PathQuery {
  PathEnd from, to;
  PathFigures figures;
};
PathQuery ReadPathQuery(QueryContext& context, std::span<const std::string_view> words,
                        std::string_view command);
// A chunk of path queries at a time, as a batch works them: each query's
// stations read first, failing as AnswerQuery fails, then the paths of all
// of them worked together (QueryContext::Paths), then each line written as
// AnswerQuery writes it.
PathQuery ReadPathStations(QueryContext& context, std::span<const std::string_view> words);
// The same stations as ReadPathStations reads for the two forms most lines
// take, read at once from a batch line in one pass: four words of plain
// decimal degrees, LAT LON LAT LON, each below its limit, or two locators,
// maybe a comment after them. False, `query` left as it may have been
// partly filled, for every other line, whose words ReadPathStations then
// reads.
bool ReadPlainPathLine(const Options& options, std::string_view line, PathQuery& query);
void AppendPathAnswer(const Options& options, const PathQuery& query, std::string& line);
// An error in place of a batch line's result.
void AppendErrorLine(Format format, long lineNumber, std::string_view message, std::string& line);

}  // namespace qth
