#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "numbers.h"
#include "queries_parts.h"

namespace qth {
namespace {

constexpr std::size_t MostWordLength = 160;
// Decimal degrees of a position: every centre is a whole number of
// sixteenths of a second of arc, shown to a millionth of a degree.
constexpr std::int64_t SixteenthsPerDegree = 16 * 3600;
constexpr std::int64_t DegreeMillionths = 1'000'000;

// The fields of each command's result, in order: the keys of its JSON
// objects and the columns of its tab-separated header.
constexpr std::array<std::string_view, 1> LocatorKeys = {"locator"};
constexpr std::array<std::string_view, 5> PositionKeys = {"locator", "latitude", "longitude",
                                                          "latitude_dms", "longitude_dms"};
// The path's figures follow its two locators.
constexpr std::array<std::string_view, 2> PathKeys = {"from_locator", "to_locator"};

// The words of one query, taken in order; each is checked as it is reached.
class Words {
 public:
  explicit Words(std::span<const std::string_view> words) : words_(words) {}
  bool Done() const { return next_ == words_.size(); }
  std::string_view Peek() const {
    const std::string_view word = words_[next_];
    if (word.empty()) FailQuery(Quoted(word) + ": an empty argument");
    if (word.size() > MostWordLength)
      FailQuery(Quoted(word) + ": longer than " + std::to_string(MostWordLength) + " characters");
    return word;
  }
  std::string_view Take() {
    const std::string_view word = Peek();
    ++next_;
    return word;
  }
  // Nothing may follow what the command takes.
  void ExpectDone(const char* what) const {
    if (!Done()) FailUsage(Quoted(words_[next_]) + ": " + what);
  }

 private:
  std::span<const std::string_view> words_;
  std::size_t next_ = 0;
};

bool HasComma(std::string_view word) {
  return word.find(',') != std::string_view::npos;
}

// Letters other than the hemispheres'.
bool HasOtherLetters(std::string_view word) {
  for (char ch : word) {
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper >= 'A' && upper <= 'Z' && upper != 'N' && upper != 'S' && upper != 'E' &&
        upper != 'W')
      return true;
  }
  return false;
}

[[noreturn]] void FailDecimalComma(std::string_view word) {
  FailQuery(Quoted(word) +
            ": a decimal comma; write a decimal point, or a blank after the comma between the "
            "latitude and the longitude");
}

// "LAT,LON" as one word, or LAT and LON as two.
WrittenPosition ReadPositionWords(Words& words, Arithmetic arithmetic) {
  const std::string_view first = words.Take();
  if (IsDecimalComma(first)) FailDecimalComma(first);
  const std::size_t comma = first.find(',');
  if (comma != std::string_view::npos) {
    if (first.find(',', comma + 1) != std::string_view::npos)
      FailQuery(Quoted(first) + ": more than one comma");
    return {ReadCoordinate(first.substr(0, comma), Axis::Latitude, first, arithmetic),
            ReadCoordinate(first.substr(comma + 1), Axis::Longitude, first, arithmetic)};
  }
  if (!words.Done() && IsDecimalComma(words.Peek())) FailDecimalComma(words.Peek());
  if (words.Done() || IsLocatorWord(words.Peek()) || HasComma(words.Peek())) {
    // A word with letters no coordinate has (a callsign, W1AW) is a bad
    // station, not a latitude short of its longitude.
    if (HasOtherLetters(first)) {
      try {
        ReadCoordinate(first, Axis::Latitude, first, arithmetic);
      } catch (const StationError&) {
        FailQuery(Quoted(first) +
                  ": neither a locator nor a coordinate (a station is a locator or a position)");
      }
    }
    FailUsage(Quoted(first) + ": a latitude needs its longitude after it");
  }
  const std::string_view second = words.Take();
  return {ReadCoordinate(first, Axis::Latitude, first, arithmetic),
          ReadCoordinate(second, Axis::Longitude, second, arithmetic)};
}

// A station: a locator stands for the centre of its cell, a position for
// itself with the six-character locator the screens show for it.
PathEnd ReadPathEnd(Words& words, Arithmetic arithmetic) {
  if (IsLocatorWord(words.Peek())) {
    std::string locator = ReadLocator(words.Take());
    return {LocatorToPosition(locator).position, std::move(locator)};
  }
  const Position position = ReadPositionWords(words, arithmetic).Binary();
  return {position, PositionToLocator(position)};
}

// Signed decimal degrees to six places, rounded half away from zero, without
// trailing zeros; done in integers, since every centre is a whole number of
// sixteenths of a second.
std::string DecimalDegrees(ArcSeconds arcSeconds) {
  const auto sixteenths = static_cast<std::int64_t>(std::llround(arcSeconds * 16));
  const std::int64_t magnitude = sixteenths < 0 ? -sixteenths : sixteenths;
  const std::int64_t millionths =
      (2 * magnitude * DegreeMillionths + SixteenthsPerDegree) / (2 * SixteenthsPerDegree);
  std::string text = sixteenths < 0 && millionths != 0 ? "-" : "";
  text += std::to_string(millionths / DegreeMillionths);
  std::string fraction = std::to_string(millionths % DegreeMillionths + DegreeMillionths).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text.append(1, '.').append(fraction);
  return text;
}

// "51 30 0 N": the parts as the screens print them, then the letter. Each
// part is a whole number of sixteenths of a second, written from the integer
// unless the general routine is asked for.
std::string DmsText(const DmsParts& parts, Arithmetic arithmetic) {
  std::string text;
  for (double part : {parts.degrees, parts.minutes, parts.seconds})
    text.append(WithoutBlanks(arithmetic == Arithmetic::Reference ? PlainNumberTextByExpansion(part)
                                                                  : PlainNumberText(part)))
        .append(1, ' ');
  return text += parts.hemisphere;
}

void AnswerLocator(QueryContext& context, Words& words, std::string& line) {
  const Options& options = context.options();
  if (words.Done()) FailUsage("locator needs a latitude and a longitude");
  if (IsLocatorWord(words.Peek()))
    FailUsage(Quoted(words.Peek()) + ": locator takes a latitude and a longitude");
  const WrittenPosition position = ReadPositionWords(words, options.arithmetic);
  words.ExpectDone("locator takes one position");
  // The screens' own routine for their lengths, so that they agree to the
  // letter; the finer cells from the digits as written.
  const std::string locator = options.length <= ScreenLocatorLength
                                  ? PositionToLocator(position.Binary(), options.length)
                                  : ExactLocator(position, options.length);
  if (options.format == Format::Text) {
    line += locator;
    return;
  }
  Fields fields(options.format, LocatorKeys, line);
  fields.Add(locator, true);
  fields.Close();
}

void AnswerPosition(QueryContext& context, Words& words, std::string& line) {
  const Options& options = context.options();
  if (words.Done()) FailUsage("position needs a locator");
  if (!IsLocatorWord(words.Peek())) FailUsage(Quoted(words.Peek()) + ": position takes a locator");
  const std::string locator = ReadLocator(words.Take());
  words.ExpectDone("position takes one locator");
  const Station centre = LocatorToPosition(locator);
  const std::string lat = DecimalDegrees(centre.position.lat);
  const std::string lon = DecimalDegrees(centre.position.lon);
  const std::string latDms = DmsText(centre.lat, options.arithmetic);
  const std::string lonDms = DmsText(centre.lon, options.arithmetic);
  if (options.format == Format::Text) {
    line.append(lat).append(" ").append(lon).append("  ").append(latDms).append("  ").append(
        lonDms);
    return;
  }
  Fields fields(options.format, PositionKeys, line);
  fields.Add(locator, true);
  fields.Add(lat, false);
  fields.Add(lon, false);
  fields.Add(latDms, true);
  fields.Add(lonDms, true);
  fields.Close();
}

void AppendPath(const Options& options, const PathEnd& from, const PathEnd& to,
                const PathFigures& figures, std::string& line) {
  if (options.format == Format::Text) {
    // Built in place and appended at once where the figures allow.
    constexpr std::size_t MostLocator = 2 * LocatorLevels.size();
    if (options.unit == DistanceUnit::Kilometres && options.arithmetic == Arithmetic::Shortcuts &&
        from.locator.size() <= MostLocator && to.locator.size() <= MostLocator) {
      char text[2 * MostLocator + sizeof " to : " + MostKilometresTextLength];
      char* at = std::copy(from.locator.begin(), from.locator.end(), text);
      at = std::copy_n(" to ", 4, at);
      at = std::copy(to.locator.begin(), to.locator.end(), at);
      at = std::copy_n(": ", 2, at);
      if (const char* end = PutKilometresText(figures, at)) {
        line.append(text, static_cast<std::size_t>(end - text));
        return;
      }
    }
    line.append(from.locator).append(" to ").append(to.locator).append(": ");
    AppendPathFiguresText(figures, options.unit, options.arithmetic, line);
    return;
  }
  Fields fields(options.format, PathKeys, line);
  fields.Add(from.locator, true);
  fields.Add(to.locator, true);
  fields.Then(PathFigureKeys(options.unit));
  AddPathFigures(fields, figures, options.unit, options.arithmetic);
  fields.Close();
}

// One station or two: one is the far end of a path from the stored home
// station. `command` names the command in the usage messages.
// The stations alone, the figures left to be worked.
PathQuery ReadPathStationWords(QueryContext& context, Words& words, std::string_view command) {
  const Options& options = context.options();
  const std::string name(command);
  if (words.Done()) FailUsage(name + " needs one or two stations");
  PathEnd first = ReadPathEnd(words, options.arithmetic);
  std::optional<PathEnd> second;
  if (!words.Done()) second = ReadPathEnd(words, options.arithmetic);
  words.ExpectDone((name + " takes two stations at most").c_str());
  return {second ? std::move(first) : context.Home(), second ? *second : first, {}};
}

PathQuery ReadPathWords(QueryContext& context, Words& words, std::string_view command) {
  PathQuery query = ReadPathStationWords(context, words, command);
  query.figures = context.Path(query.from.position, query.to.position);
  return query;
}

void AnswerPath(QueryContext& context, Words& words, std::string& line) {
  const PathQuery query = ReadPathWords(context, words, "path");
  AppendPath(context.options(), query.from, query.to, query.figures, line);
}

}  // namespace

void FailQuery(std::string message) {
  throw CommandError{QueryStatus, std::move(message)};
}
void FailUsage(std::string message) {
  throw CommandError{UsageStatus, std::move(message)};
}

PathEnd ReadStation(std::span<const std::string_view> words, Arithmetic arithmetic) {
  PastedWords pasted;
  Words reader(pasted.Of(words));
  if (reader.Done()) FailUsage("a station is a locator or a position");
  try {
    PathEnd place = ReadPathEnd(reader, arithmetic);
    reader.ExpectDone("a station is one locator or one position");
    return place;
  } catch (const StationError& error) {
    FailQuery(error.message);
  }
}

std::string TsvHeader(const Options& options) {
  switch (options.command) {
    case Command::Locator:
      return TabJoined({LocatorKeys});
    case Command::Position:
      return TabJoined({PositionKeys});
    case Command::Path:
      break;
  }
  return TabJoined({PathKeys, PathFigureKeys(options.unit)});
}

namespace {

void AnswerWords(QueryContext& context, std::span<const std::string_view> words,
                 std::string& line) {
  Words reader(words);
  try {
    switch (context.options().command) {
      case Command::Locator:
        return AnswerLocator(context, reader, line);
      case Command::Position:
        return AnswerPosition(context, reader, line);
      case Command::Path:
        return AnswerPath(context, reader, line);
    }
  } catch (const StationError& error) {
    FailQuery(error.message);
  }
}

}  // namespace

namespace {

// What `answer` gives for a query's words as pasted; words that give no
// answer as they stand may hold a position written with blanks, and are
// answered once more read so.
template <typename Answer>
auto WithSpacedPositions(QueryContext& context, std::span<const std::string_view> words,
                         Answer answer) {
  const std::span<const std::string_view> pasted = context.Pasted(words);
  try {
    return answer(pasted);
  } catch (const CommandError&) {
    const std::vector<std::string> spaced = SpacedPositionWords(pasted);
    if (spaced.empty()) throw;
    const std::vector<std::string_view> views(spaced.begin(), spaced.end());
    return answer(std::span<const std::string_view>(views));
  }
}

}  // namespace

void AnswerQuery(QueryContext& context, std::span<const std::string_view> words,
                 std::string& line) {
  const std::size_t before = line.size();
  WithSpacedPositions(context, words, [&](std::span<const std::string_view> some) {
    line.resize(before);
    AnswerWords(context, some, line);
  });
}

namespace {

// A path query's stations read by `read`, what the station library refuses
// failing the query with its message.
template <typename Read>
PathQuery ReadPathQueryWords(QueryContext& context, std::span<const std::string_view> words,
                             Read read) {
  return WithSpacedPositions(context, words, [&read](std::span<const std::string_view> some) {
    Words reader(some);
    try {
      return read(reader);
    } catch (const StationError& error) {
      FailQuery(error.message);
    }
  });
}

}  // namespace

PathQuery ReadPathQuery(QueryContext& context, std::span<const std::string_view> words,
                        std::string_view command) {
  return ReadPathQueryWords(context, words, [&context, command](Words& reader) {
    return ReadPathWords(context, reader, command);
  });
}

PathQuery ReadPathStations(QueryContext& context, std::span<const std::string_view> words) {
  return ReadPathQueryWords(context, words, [&context](Words& reader) {
    return ReadPathStationWords(context, reader, "path");
  });
}

namespace {

bool IsLineBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

}  // namespace

// Words of these forms are no pasted coordinate and hold no position
// written with blanks, so the general reading would take them as they
// are. A word that begins with # begins a comment, as in SplitWords.
bool ReadPlainPathLine(const Options& options, std::string_view line, PathQuery& query) {
  if (options.arithmetic != Arithmetic::Shortcuts) return false;
  std::size_t at = 0;
  // Whether the words end here, at the line's end or a comment.
  const auto ended = [&at, line] {
    while (at < line.size() && IsLineBlank(line[at])) ++at;
    return at == line.size() || line[at] == '#';
  };
  if (ended()) return false;
  const char first = line[at];
  if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
    for (PathEnd* end : {&query.from, &query.to}) {
      if (ended()) return false;
      const std::size_t start = at;
      while (at < line.size() && !IsLineBlank(line[at])) ++at;
      if (!ReadLocatorCentre(line.substr(start, at - start), end->locator, end->position))
        return false;
    }
    return ended();
  }
  std::array<ArcSeconds, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (ended()) return false;
    std::size_t length = 0;
    const Axis axis = i % 2 == 0 ? Axis::Latitude : Axis::Longitude;
    if (!PlainDegreesPrefix(line.substr(at), axis, length, values[i])) return false;
    at += length;
    if (at < line.size() && !IsLineBlank(line[at])) return false;
  }
  if (!ended()) return false;
  // ReadPathEnd gives a position the screens' locator for it.
  query.from.position = {values[0], values[1]};
  query.to.position = {values[2], values[3]};
  PositionToLocator(query.from.position, ScreenLocatorLength, query.from.locator);
  PositionToLocator(query.to.position, ScreenLocatorLength, query.to.locator);
  return true;
}

void AppendPathAnswer(const Options& options, const PathQuery& query, std::string& line) {
  AppendPath(options, query.from, query.to, query.figures, line);
}

void AppendErrorLine(Format format, long lineNumber, std::string_view message, std::string& line) {
  const std::string number = std::to_string(lineNumber);
  switch (format) {
    case Format::Text:
      line.append("error: line ").append(number).append(": ").append(message);
      return;
    case Format::Tsv:
      line.append("error\t").append(number).append("\t").append(message);
      return;
    case Format::Json:
      line.append("{\"line\": ").append(number).append(", \"error\": ");
      AppendJsonString(line, message);
      line += '}';
      return;
  }
}

void WriteMessage(std::ostream& err, std::string_view message) {
  err << ProgramName << ": " << message << '\n';
}

}  // namespace qth
