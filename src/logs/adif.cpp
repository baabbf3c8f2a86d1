#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include "adif_parts.h"
#include "logs.h"
#include "logs_parts.h"
#include "numbers.h"
#include "pipeline.h"
#include "stations.h"

namespace qth::logs {
namespace {

// The fields a record's path is read from and its table shows.
enum FieldName {
  Call,
  QsoDate,
  TimeOn,
  Band,
  Mode,
  Grid,
  GridExt,
  Lat,
  Lon,
  MyGrid,
  MyGridExt,
  MyLat,
  MyLon,
  AntPath,
  Distance,
  FieldNameCount
};
constexpr std::array<std::string_view, FieldNameCount> FieldNames = {
    "CALL",   "QSO_DATE",      "TIME_ON",           "BAND",
    "MODE",   "GRIDSQUARE",    "GRIDSQUARE_EXT",    "LAT",
    "LON",    "MY_GRIDSQUARE", "MY_GRIDSQUARE_EXT", "MY_LAT",
    "MY_LON", "ANT_PATH",      "DISTANCE"};

// The fields of a contact in the table, before its path's.
constexpr std::array<std::string_view, 7> RecordKeys = {"call", "qso_date",     "time_on",   "band",
                                                        "mode", "from_locator", "to_locator"};

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What the log's threads share: the options and the station --from gives,
// read-only, and the home station file, which the first record that needs
// it reads for all.
struct LogSettings {
  const Options& options;
  bool table, overwrite;
  std::optional<PathEnd> from;
  HomeStationOnce& home;
};

// A record's fields by name, the first of each name; the data trimmed.
class RecordFields {
 public:
  RecordFields(const AdifChunk& chunk, const AdifPart& part) : chunk_(chunk) {
    for (std::size_t i = part.firstField; i < part.firstField + part.fieldCount; ++i) {
      const AdifField& field = chunk.fields[i];
      const std::string_view name =
          std::string_view(chunk.bytes).substr(field.name, field.nameLength);
      for (std::size_t n = 0; n < FieldNameCount; ++n)
        if (fields_[n] == nullptr && AdifNameIs(name, FieldNames[n])) fields_[n] = &field;
    }
  }
  const AdifField* Field(FieldName name) const { return fields_[name]; }
  std::string_view Data(FieldName name) const {
    const AdifField* field = fields_[name];
    if (field == nullptr) return {};
    return Trimmed(std::string_view(chunk_.bytes).substr(field->data, field->dataLength));
  }

 private:
  const AdifChunk& chunk_;
  std::array<const AdifField*, FieldNameCount> fields_{};
};

// A station of a contact as its record gives it, the record's own (MY_...)
// or the other one, or why the record gives none.
struct RecordStation {
  std::optional<PathEnd> place;
  bool refused = false;  // a locator or position was given but was none
};

// A locator of 4, 6, 8 or 10 characters; an 8-character one may go on in
// its extension (which may hold four characters, of which the program's
// finest cells take two).
void ReadGrid(std::string_view grid, std::string_view extension, RecordStation& station) {
  if (station.place || grid.empty()) return;
  std::string text(grid);
  if (!extension.empty() && grid.size() == 8) {
    if (extension.size() != 2 && extension.size() != 4) {
      station.refused = true;
      return;
    }
    text.append(extension.substr(0, 2));
  }
  try {
    std::string locator = ReadLocator(text);
    station.place = PathEnd{LocatorToPosition(locator).position, std::move(locator)};
  } catch (const StationError&) {
    station.refused = true;
  }
}

void ReadLatLon(std::string_view lat, std::string_view lon, Arithmetic arithmetic,
                RecordStation& end) {
  if (end.place || (lat.empty() && lon.empty())) return;
  try {
    const WrittenPosition written{ReadAdifCoordinate(lat, Axis::Latitude, arithmetic),
                                  ReadAdifCoordinate(lon, Axis::Longitude, arithmetic)};
    const Position position = written.Binary();
    end.place = PathEnd{position, PositionToLocator(position)};
  } catch (const StationError&) {
    end.refused = true;
  }
}

std::string DistanceText(float km, Arithmetic arithmetic) {
  std::string text;
  AppendDistance(km, DistanceUnit::Kilometres, arithmetic, text);
  return text;
}

// The value is appended as a field of the table: TSV gets no control
// characters, JSON a string in valid UTF-8 with every byte that is not
// replaced by U+FFFD.
void AppendTableText(Format format, std::string_view text, std::string& line) {
  if (format == Format::Tsv) {
    for (char ch : text) line += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
    return;
  }
  static constexpr char Hex[] = "0123456789abcdef";
  line += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code < 0x80) {
      if (text[i] == '"' || text[i] == '\\') {
        line.append(1, '\\').append(1, text[i]);
      } else if (code < 0x20) {
        line.append("\\u00").append(1, Hex[code >> 4]).append(1, Hex[code & 15]);
      } else {
        line += text[i];
      }
      ++i;
      continue;
    }
    const std::size_t length = code >= 0xf0 ? 4 : code >= 0xe0 ? 3 : code >= 0xc2 ? 2 : 0;
    bool valid = length > 0 && code < 0xf5 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (valid && length == 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(code == 0xe0 && second < 0xa0) && !(code == 0xed && second >= 0xa0);
    }
    if (valid && length == 4) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(code == 0xf0 && second < 0x90) && !(code == 0xf4 && second >= 0x90);
    }
    if (!valid) {
      line += "\\ufffd";
      ++i;
      continue;
    }
    line.append(text.substr(i, length));
    i += length;
  }
  line += '"';
}

void AppendTableLine(const LogSettings& settings, const RecordFields& fields,
                     const RecordStation& from, const RecordStation& to,
                     const std::optional<PathFigures>& path, std::string& out) {
  const Options& options = settings.options;
  Fields line(options.format, RecordKeys, out);
  std::string text;
  for (FieldName name : {Call, QsoDate, TimeOn, Band, Mode}) {
    if (fields.Field(name) == nullptr) {
      line.AddNone();
      continue;
    }
    text.clear();
    AppendTableText(options.format, fields.Data(name), text);
    line.Add(text, false);
  }
  for (const RecordStation* station : {&from, &to}) {
    if (station->place) {
      line.Add(station->place->locator, true);
    } else {
      line.AddNone();
    }
  }
  line.Then(PathFigureKeys(options.unit));
  if (path) {
    AddPathFigures(line, *path, options.unit, options.arithmetic);
  } else {
    for (std::size_t i = 0; i < PathFigureKeys(options.unit).size(); ++i) line.AddNone();
  }
  line.Close();
  out += '\n';
}

// The record with DISTANCE in place: the old value replaced, or a new field
// put before <EOR> with the blanks or line breaks that stand before it, so
// that it sits as the record's other fields do.
void AppendWithDistance(const AdifChunk& chunk, const AdifPart& part, const AdifField* old,
                        std::string_view value, std::string& out) {
  const std::string_view bytes = chunk.bytes;
  const auto copy = [&](std::size_t from, std::size_t to) {
    out.append(bytes.substr(from, to - from));
  };
  if (old != nullptr) {
    copy(part.begin, old->length);
    out += std::to_string(value.size());
    copy(old->length + old->lengthDigits, old->data);
    out += value;
    copy(old->data + old->dataLength, part.end);
    return;
  }
  std::size_t lastData = part.begin;
  if (part.fieldCount > 0) {
    const AdifField& last = chunk.fields[part.firstField + part.fieldCount - 1];
    lastData = last.data + last.dataLength;
  }
  std::size_t spacing = part.endTag;
  while (spacing > lastData && IsSpace(bytes[spacing - 1])) --spacing;
  copy(part.begin, part.endTag);
  out.append("<DISTANCE:").append(std::to_string(value.size())).append(">").append(value);
  copy(spacing, part.endTag);
  copy(part.endTag, part.end);
}

void ProcessRecord(const LogSettings& settings, QueryContext& context, AdifChunk& chunk,
                   const AdifPart& part) {
  const Arithmetic arithmetic = settings.options.arithmetic;
  AdifTally& tally = chunk.tally;
  const RecordFields fields(chunk, part);
  ++tally.read;
  RecordStation to, from;
  ReadGrid(fields.Data(Grid), fields.Data(GridExt), to);
  ReadLatLon(fields.Data(Lat), fields.Data(Lon), arithmetic, to);
  if (to.place) {
    ReadGrid(fields.Data(MyGrid), fields.Data(MyGridExt), from);
    ReadLatLon(fields.Data(MyLat), fields.Data(MyLon), arithmetic, from);
    if (!from.place) from.place = settings.from;
    if (!from.place) from.place = settings.home.Get();
  }
  tally.refusedGrids += (to.refused ? 1 : 0) + (from.refused ? 1 : 0);
  std::optional<PathFigures> path;
  if (!to.place) {
    ++(to.refused ? tally.badLocator : tally.noLocator);
  } else if (!from.place) {
    ++(from.refused ? tally.badLocator : tally.noHome);
  } else {
    path = context.Path(from.place->position, to.place->position);
  }
  const bool longPath = path && AdifNameIs(fields.Data(AntPath), "L");
  const float km = !path ? 0 : longPath ? path->result.longPath : path->result.shortPath;
  if (path) {
    ++tally.computed;
    if (km > tally.odxKm) {
      tally.odxKm = km;
      tally.odxRecord = part.number;
      tally.odxCall = fields.Data(Call);
      tally.odxLongPath = longPath;
    }
  }
  if (settings.table) return AppendTableLine(settings, fields, from, to, path, chunk.output);
  const AdifField* old = fields.Field(Distance);
  if (!path || (old != nullptr && !settings.overwrite)) {
    if (path) ++tally.kept;
    chunk.output.append(chunk.bytes, part.begin, part.end - part.begin);
    return;
  }
  ++(old != nullptr ? tally.replaced : tally.added);
  AppendWithDistance(chunk, part, old, DistanceText(km, arithmetic), chunk.output);
}

void ProcessChunk(const LogSettings& settings, QueryContext& context, AdifChunk& chunk) {
  ReadAdifParts(chunk);
  for (const AdifPart& part : chunk.parts) {
    if (part.kind == AdifPart::Record) {
      ProcessRecord(settings, context, chunk, part);
    } else if (!settings.table) {
      chunk.output.append(chunk.bytes, part.begin, part.end - part.begin);
    }
  }
}

std::string Counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Joins "a", "b" and "c" as "a, b and c", the empty ones left out.
std::string Listed(const std::vector<std::string>& items) {
  std::vector<std::string> given;
  for (const std::string& item : items)
    if (!item.empty()) given.push_back(item);
  std::string text;
  for (std::size_t i = 0; i < given.size(); ++i)
    text += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + given[i];
  return text;
}

std::string Unless(long count, std::string text) {
  return count == 0 ? std::string() : std::move(text);
}

void WriteSummary(std::ostream& err, const AdifTally& tally, bool table,
                  const HomeStationOnce& home) {
  std::string computed = Counted(tally.read, "record", "records") + " read, " +
                         std::to_string(tally.computed) + " with a path computed";
  if (!table && tally.computed > 0)
    computed +=
        ": " +
        Listed(
            {Unless(tally.added, Counted(tally.added, "DISTANCE added", "DISTANCE fields added")),
             Unless(tally.replaced, std::to_string(tally.replaced) + " replaced"),
             Unless(tally.kept, std::to_string(tally.kept) + " kept as the log had it (--overwrite "
                                                             "replaces)")});
  WriteMessage(err, computed);
  const long left = tally.noLocator + tally.badLocator + tally.noHome;
  if (left > 0)
    WriteMessage(
        err,
        std::to_string(left) + (table ? " left without a path: " : " left without a distance: ") +
            Listed({Unless(tally.noLocator,
                           std::to_string(tally.noLocator) + " with no locator or position"),
                    Unless(tally.badLocator,
                           std::to_string(tally.badLocator) + " with a bad locator or position"),
                    Unless(tally.noHome, std::to_string(tally.noHome) + " with no home station (" +
                                             home.Failure() + "; --from gives one)")}));
  if (tally.refusedGrids > 0)
    WriteMessage(
        err, Counted(tally.refusedGrids, "bad locator or position", "bad locators or positions") +
                 " taken as absent");
  if (tally.computed > 0)
    WriteMessage(
        err, "ODX: " + (tally.odxCall.empty() ? std::string("no call") : Quoted(tally.odxCall)) +
                 " at " + DistanceText(tally.odxKm, {}) + " km" +
                 (tally.odxLongPath ? " by the long path" : "") + " (record " +
                 std::to_string(tally.odxRecord) + ")");
}

// The name of the input in messages.
std::string InputName(const AdifOptions& adif) {
  return adif.input == "-" ? std::string("standard input") : Quoted(adif.input);
}

bool IsBlankText(char ch) {
  return IsSpace(ch) || ch == 0x1a;
}

// Where a log cannot be read, and the record it happened in.
struct LogFault {
  std::string message;
  long record;  // 0 when no record is to blame
};

// The log's chunks through the threads and out in their order. A chunk
// whose start was no record's start (the "<EOR>" it was cut after stood in
// a field's data) shows it by leaving bytes after its last whole part;
// those are read again in front of the next chunk, here, and the next
// chunk's own reading is dropped.
class LogRun {
 public:
  LogRun(const LogSettings& settings, int jobs, BlockWriter& writer, HomeStationOnce& home)
      : settings_(settings), writer_(writer) {
    for (int i = 0; i <= jobs; ++i)
      contexts_.push_back(std::make_unique<QueryContext>(settings.options, &home));
    work_.emplace(jobs, [this](AdifChunk& chunk, int thread) {
      ProcessChunk(settings_, *contexts_[static_cast<std::size_t>(thread)], chunk);
    });
  }

  // False once the log is broken or the output failed: nothing more to do.
  bool Going() const { return !fault_ && writing_; }

  void Submit(AdifChunk chunk) {
    work_->Submit(std::move(chunk));
    WriteDone(false);
  }
  // Everything handed over, written.
  void Drain() { WriteDone(true); }

  // A chunk to fill, one that has been through before where there is one.
  AdifChunk Spare() {
    if (spare_.empty()) return AdifChunk();
    AdifChunk chunk = std::move(spare_.back());
    spare_.pop_back();
    return chunk;
  }
  void GiveBack(AdifChunk chunk) { spare_.push_back(std::move(chunk)); }

  const AdifTally& Tally() const { return tally_; }
  const std::optional<LogFault>& Fault() const { return fault_; }
  bool Writing() const { return writing_; }

 private:
  void WriteDone(bool wait) {
    AdifChunk done;
    while (Going() && !work_->Empty() && (wait || work_->Full()) && work_->Next(done)) {
      Accept(done);
      GiveBack(std::move(done));
    }
  }

  void Accept(AdifChunk& done) {
    if (!leftover_.empty()) {
      AdifChunk again = Spare();
      again.Reset();
      again.offset = leftoverOffset_;
      again.last = done.last;
      again.bytes = std::move(leftover_);
      again.bytes += done.bytes;
      leftover_.clear();
      ProcessChunk(settings_, *contexts_.back(), again);
      done = std::move(again);
    }
    // A log broken before its first <EOH> or <EOR> is named by the byte
    // where it breaks: that it showed none before then says nothing.
    if (done.last && !done.fault && !structured_ && !done.structured && !Blank(done)) {
      fault_ = LogFault{"no <EOH> or <EOR> in it: this is no ADIF log", 0};
      return;
    }
    structured_ = structured_ || done.structured;
    writing_ = writer_.Write(done.output);
    if (done.tally.odxRecord > 0) done.tally.odxRecord += records_;
    tally_.Add(done.tally);
    records_ += done.records;
    if (done.fault) {
      fault_ = LogFault{"record " + std::to_string(records_ + 1) + " at byte " +
                            std::to_string(done.offset + done.fault->at) + ": " + done.fault->what,
                        records_ + 1};
      return;
    }
    if (done.last || done.complete == done.bytes.size()) return;
    leftover_.assign(done.bytes, done.complete);
    leftoverOffset_ = done.offset + done.complete;
    if (leftover_.size() > MostPartBytes)
      fault_ = LogFault{"record " + std::to_string(records_ + 1) + " at byte " +
                            std::to_string(leftoverOffset_) + ": no <EOR> within " +
                            std::string(MostPartText) + "; is this an ADIF log?",
                        records_ + 1};
  }

  // A log of blanks alone, a byte-order mark before them, has no records
  // and is no fault.
  static bool Blank(const AdifChunk& chunk) {
    std::string_view text = chunk.bytes;
    if (chunk.offset == 0 && text.starts_with(ByteOrderMark))
      text.remove_prefix(ByteOrderMark.size());
    return std::all_of(text.begin(), text.end(), IsBlankText);
  }

  const LogSettings& settings_;
  BlockWriter& writer_;
  // One a thread, and the last for reading again here.
  std::vector<std::unique_ptr<QueryContext>> contexts_;
  std::optional<OrderedWork<AdifChunk>> work_;
  AdifTally tally_;
  long records_ = 0;
  bool structured_ = false, writing_ = true;
  std::string leftover_;
  std::uint64_t leftoverOffset_ = 0;
  std::optional<LogFault> fault_;
  std::vector<AdifChunk> spare_;
};

}  // namespace

int RunAdif(const Options& options, const AdifOptions& adif, int jobs, std::istream& in,
            std::ostream& out, std::ostream& err) {
  const bool table = options.format != Format::Text;
  HomeStationOnce home;
  LogSettings settings{options, table, adif.overwrite, std::nullopt, home};
  if (!adif.from.empty()) settings.from = ReadStation(adif.from, options.arithmetic);

  std::ifstream file;
  if (adif.input != "-") {
    file.open(PathOfArgument(adif.input), std::ios::binary);
    if (!file) FailQuery(Quoted(adif.input) + ": " + std::strerror(errno));
  }
  std::istream& input = adif.input == "-" ? in : file;

  ReplacementFile replacement;
  std::string fileError;
  if (!adif.output.empty()) OpenOutputFile(adif.input, adif.output, replacement);
  BlockWriter writer =
      adif.output.empty() ? BlockWriter(out) : BlockWriter([&](std::string_view bytes) {
        return replacement.Write(bytes, fileError);
      });
  if (options.format == Format::Tsv)
    writer.Line(TabJoined({RecordKeys, PathFigureKeys(options.unit)}));

  LogRun run(settings, jobs, writer, home);
  InputSource source(input, nullptr);
  AdifSplitter splitter(source);
  // At a pause in the input what is whole goes out.
  source.BeforeWait([&] {
    AdifChunk ready = run.Spare();
    if (splitter.Ready(ready)) {
      run.Submit(std::move(ready));
    } else {
      run.GiveBack(std::move(ready));
    }
    run.Drain();
    writer.Flush();
    if (!run.Going()) source.Stop();
  });
  for (AdifChunk chunk = run.Spare(); run.Going() && splitter.Next(chunk); chunk = run.Spare())
    run.Submit(std::move(chunk));
  run.Drain();
  const bool writing = writer.Flush() && run.Writing();
  const std::string where =
      adif.output.empty() ? std::string("standard output") : Quoted(adif.output);
  const auto incomplete = [&](const std::string& why, long before) {
    WriteMessage(err, why);
    if (!adif.output.empty()) {
      WriteMessage(err, where + " is left as it was");
    } else if (before > 0) {
      WriteMessage(err, "standard output holds the records before record " +
                            std::to_string(before) + " only: it is incomplete");
    }
    return QueryStatus;
  };
  if (!source.ReadError().empty())
    return incomplete(InputName(adif) + ": " + source.ReadError(), run.Tally().read + 1);
  if (run.Fault())
    return incomplete(InputName(adif) + ": " + run.Fault()->message, run.Fault()->record);
  if (!writing)
    return incomplete(adif.output.empty() ? "standard output: write error" : fileError, 0);
  if (!adif.output.empty() && !replacement.Finish(fileError)) return incomplete(fileError, 0);
  WriteSummary(err, run.Tally(), table, home);
  return 0;
}

}  // namespace qth::logs
