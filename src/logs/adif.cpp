#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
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
#include "storage.h"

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
  VuccGrids,
  MyVuccGrids,
  Freq,
  FieldNameCount
};
constexpr std::array<std::string_view, FieldNameCount> FieldNames = {
    "CALL",          "QSO_DATE",      "TIME_ON",           "BAND",
    "MODE",          "GRIDSQUARE",    "GRIDSQUARE_EXT",    "LAT",
    "LON",           "MY_GRIDSQUARE", "MY_GRIDSQUARE_EXT", "MY_LAT",
    "MY_LON",        "ANT_PATH",      "DISTANCE",          "VUCC_GRIDS",
    "MY_VUCC_GRIDS", "FREQ"};
constexpr AdifNames KnownFields(FieldNames);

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
  bool table, overwrite, keepPlaceholders, fillGrids;
  std::optional<PathEnd> from;
  HomeStationOnce& home;
};

// A record's fields by name, the first of each name; the data trimmed.
class RecordFields {
 public:
  RecordFields(const AdifChunk& chunk, const AdifPart& part) : chunk_(chunk) {
    for (std::size_t i = part.firstField; i < part.firstField + part.fieldCount; ++i) {
      const AdifField& field = chunk.fields[i];
      if (field.known == AdifNames::None) continue;
      const AdifField*& first = fields_[static_cast<std::size_t>(field.known)];
      if (first == nullptr) first = &field;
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
  AdifTally::Reason lack = AdifTally::NoLocator;  // why there is no place
  bool refused = false;                           // a locator or position was given but was none
  bool contradiction = false;                     // a position outside the record's grid
  bool fromPosition = false;                      // the place is its LAT and LON
  // The reason that tells most of what the record held.
  void Lacks(AdifTally::Reason reason) { lack = std::max(lack, reason); }
};

// What loggers write for "no place": the grid's first corner, the point of
// 0 degrees north and east, and the FT8 sign-off standing as a grid.
bool IsPlaceholderGrid(std::string_view grid) {
  for (std::string_view placeholder : {"JJ00", "JJ00AA", "AA00", "AA00AA", "RR73", "RRR", "73"})
    if (AdifNameIs(grid, placeholder)) return true;
  return false;
}

// A place taken from the record's grid fields, and the cell it names.
struct GridPlace {
  PathEnd end;
  GridBox box;
  int length;
};

// A locator of 4, 6, 8 or 10 characters; an 8-character one may go on in
// its extension (which may hold four characters, of which the program's
// finest cells take two).
std::optional<GridPlace> ReadGrid(const LogSettings& settings, std::string_view grid,
                                  std::string_view extension, RecordStation& station) {
  if (grid.empty()) return std::nullopt;
  if (!settings.keepPlaceholders && IsPlaceholderGrid(grid)) {
    station.Lacks(AdifTally::Placeholder);
    return std::nullopt;
  }
  if (IsFieldLocator(grid)) {
    station.Lacks(AdifTally::TooCoarse);
    return std::nullopt;
  }
  std::string extended;
  std::string_view text = grid;
  if (!extension.empty() && grid.size() == 8) {
    if (extension.size() != 2 && extension.size() != 4) {
      station.refused = true;
      station.Lacks(AdifTally::BadLocator);
      return std::nullopt;
    }
    text = extended.append(grid).append(extension.substr(0, 2));
  }
  try {
    std::string locator = ReadLocator(text);
    const GridBox box = LocatorBox(locator);
    const int length = static_cast<int>(locator.size());
    return GridPlace{PathEnd{box.Centre(), std::move(locator)}, box, length};
  } catch (const StationError&) {
    station.refused = true;
    station.Lacks(AdifTally::BadLocator);
    return std::nullopt;
  }
}

// The point two or four squares share, for a station on their line or
// corner.
std::optional<GridPlace> ReadVucc(std::string_view grids, RecordStation& station) {
  if (grids.empty()) return std::nullopt;
  try {
    const GridPoint point = SharedGridPoint(grids);
    return GridPlace{PathEnd{point.position, PositionToLocator(point.position)}, point.box,
                     point.length};
  } catch (const StationError&) {
    station.refused = true;
    station.Lacks(AdifTally::BadLocator);
    return std::nullopt;
  }
}

std::optional<Position> ReadLatLon(const LogSettings& settings, std::string_view lat,
                                   std::string_view lon, RecordStation& station) {
  if (lat.empty() && lon.empty()) return std::nullopt;
  try {
    const WrittenPosition written{
        ReadAdifCoordinate(lat, Axis::Latitude, settings.options.arithmetic),
        ReadAdifCoordinate(lon, Axis::Longitude, settings.options.arithmetic)};
    if (!settings.keepPlaceholders && written.lat.exact == 0 && written.lon.exact == 0) {
      station.Lacks(AdifTally::Placeholder);
      return std::nullopt;
    }
    return written.Binary();
  } catch (const StationError&) {
    station.refused = true;
    station.Lacks(AdifTally::BadLocator);
    return std::nullopt;
  }
}

// One side of a contact from its fields: the finer of its grid and its
// shared grid point, then its position where that lies in the grid (it is
// finer still) and the grid where it does not (it is what the station
// sent).
RecordStation ReadStationFields(const LogSettings& settings, std::string_view grid,
                                std::string_view extension, std::string_view vucc,
                                std::string_view lat, std::string_view lon) {
  RecordStation station;
  std::optional<GridPlace> square = ReadGrid(settings, grid, extension, station);
  std::optional<GridPlace> shared = ReadVucc(vucc, station);
  if (shared && (!square || shared->length >= square->length)) square = std::move(shared);
  const std::optional<Position> position = ReadLatLon(settings, lat, lon, station);
  if (position && (!square || square->box.Holds(*position))) {
    station.place = PathEnd{*position, PositionToLocator(*position)};
    station.fromPosition = true;
  } else if (square) {
    station.contradiction = position.has_value();
    station.place = std::move(square->end);
  }
  return station;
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

// A field the program puts into a record.
struct NewField {
  std::string_view name;
  std::string value;
};
// Those of one record, GRIDSQUARE, MY_GRIDSQUARE and DISTANCE at most, in
// the order they go in.
class NewFields {
 public:
  void Add(std::string_view name, std::string value) {
    fields_[count_++] = {name, std::move(value)};
  }
  bool empty() const { return count_ == 0; }
  const NewField* begin() const { return fields_.data(); }
  const NewField* end() const { return fields_.data() + count_; }

 private:
  std::array<NewField, 3> fields_;
  std::size_t count_ = 0;
};

// The record with its changes: the old DISTANCE's value replaced in place,
// and each new field put before <EOR> with the blanks or line breaks that
// stand before it, so that it sits as the record's other fields do.
void AppendChanged(const AdifChunk& chunk, const AdifPart& part, const AdifField* old,
                   std::string_view oldValue, const NewFields& added, std::string& out) {
  const std::string_view bytes = chunk.bytes;
  const auto copy = [&](std::size_t from, std::size_t to) {
    out.append(bytes.substr(from, to - from));
  };
  if (old != nullptr) {
    copy(part.begin, old->length);
    out += std::to_string(oldValue.size());
    copy(old->length + old->lengthDigits, old->data);
    out += oldValue;
    copy(old->data + old->dataLength, part.endTag);
  } else {
    copy(part.begin, part.endTag);
  }
  std::size_t lastData = part.begin;
  if (part.fieldCount > 0) {
    const AdifField& last = chunk.fields[part.firstField + part.fieldCount - 1];
    lastData = last.data + last.dataLength;
  }
  std::size_t spacing = part.endTag;
  while (spacing > lastData && IsSpace(bytes[spacing - 1])) --spacing;
  for (const NewField& field : added) {
    // "<NAME:LENGTH>" put together first, then added at once.
    std::array<char, 64> tag;
    char* at = tag.data();
    *at++ = '<';
    at = std::copy(field.name.begin(), field.name.end(), at);
    *at++ = ':';
    at = std::to_chars(at, tag.data() + tag.size(), field.value.size()).ptr;
    *at++ = '>';
    out.append(tag.data(), static_cast<std::size_t>(at - tag.data())).append(field.value);
    copy(spacing, part.endTag);
  }
  copy(part.endTag, part.end);
}

// The record's band from BAND, in the case the log gives it, or else in
// lower case from FREQ; empty when it gives neither.
std::string_view BandOf(const RecordFields& fields) {
  const std::string_view band = fields.Data(Band);
  if (!band.empty()) return band;
  return BandOfFrequency(fields.Data(Freq));
}

// The locator written into MY_GRIDSQUARE: six characters, or fewer where
// the station was given as a coarser locator.
std::string GridsquareText(std::string_view locator) {
  return std::string(locator.substr(0, std::min<std::size_t>(locator.size(), 6)));
}

// A record's stations read, waiting for the path between them.
struct ReadRecord {
  ReadRecord(const AdifChunk& chunk, const AdifPart& part) : part(part), fields(chunk, part) {}
  const AdifPart& part;
  RecordFields fields;
  RecordStation from, to;
  bool fromFields = false;      // the home side from the record's own fields
  std::size_t query = NoQuery;  // its path's place among the block's
  static constexpr std::size_t NoQuery = static_cast<std::size_t>(-1);
};

// The home side of the record read last, by the data of its fields: the
// records of one station's log all give the same, read once.
struct HomeFields {
  std::array<std::string, 5> data;
  std::optional<RecordStation> station;
  const RecordStation& Read(const LogSettings& settings,
                            const std::array<std::string_view, 5>& given) {
    if (!station || !std::equal(given.begin(), given.end(), data.begin())) {
      std::copy(given.begin(), given.end(), data.begin());
      station = ReadStationFields(settings, given[0], given[1], given[2], given[3], given[4]);
    }
    return *station;
  }
};

// What a thread keeps from one chunk to the next: the context of its
// paths, and the room for a block of records read before their paths are
// worked together.
struct LogThread {
  LogThread(const Options& options, HomeStationOnce& home) : context(options, &home) {}
  QueryContext context;
  std::vector<ReadRecord> records;
  std::vector<PathQuery> queries;
  HomeFields home;
};

// Records read before their paths are worked, at most: enough to fill the
// lanes many times over, few enough that a block stays small whatever the
// records.
constexpr std::size_t BlockRecords = 256;

// The record's stations, and what it tallies before its path: why it has
// none, what it held that was no place.
void ReadRecordStations(const LogSettings& settings, LogThread& thread, AdifChunk& chunk,
                        const AdifPart& part) {
  AdifTally& tally = chunk.tally;
  ReadRecord& record = thread.records.emplace_back(chunk, part);
  const RecordFields& fields = record.fields;
  ++tally.read;
  record.to = ReadStationFields(settings, fields.Data(Grid), fields.Data(GridExt),
                                fields.Data(VuccGrids), fields.Data(Lat), fields.Data(Lon));
  const RecordStation& to = record.to;
  RecordStation& from = record.from;
  // The home side is read only for a record that has the other.
  if (to.place) {
    from = thread.home.Read(settings,
                            {fields.Data(MyGrid), fields.Data(MyGridExt), fields.Data(MyVuccGrids),
                             fields.Data(MyLat), fields.Data(MyLon)});
    record.fromFields = from.place.has_value();
    if (!from.place) from.place = settings.from;
    if (!from.place) from.place = settings.home.Get();
    if (!record.fromFields && from.place && from.lack == AdifTally::Placeholder)
      tally.homePlaceholders.Note(part.number);
  }
  for (const RecordStation* station : {&to, static_cast<const RecordStation*>(&from)})
    if (station->refused) tally.refused.Note(part.number);
  if (to.contradiction || from.contradiction) tally.contradictions.Note(part.number);
  if (!to.place) {
    tally.left[to.lack].Note(part.number);
  } else if (!from.place) {
    tally.left[from.lack != AdifTally::NoLocator ? from.lack : AdifTally::NoHome].Note(part.number);
  } else {
    record.query = thread.queries.size();
    PathQuery& query = thread.queries.emplace_back();
    query.from.position = from.place->position;
    query.to.position = to.place->position;
  }
}

// The record with its path, or none: what it tallies of the path, and the
// record again with its DISTANCE, or its line of the table.
void FinishRecord(const LogSettings& settings, const ReadRecord& record,
                  const std::optional<PathFigures>& path, AdifChunk& chunk) {
  const Arithmetic arithmetic = settings.options.arithmetic;
  AdifTally& tally = chunk.tally;
  const AdifPart& part = record.part;
  const RecordFields& fields = record.fields;
  const RecordStation &from = record.from, &to = record.to;
  const bool fromFields = record.fromFields;
  const bool longPath = path && AdifNameIs(fields.Data(AntPath), "L");
  const float km = !path ? 0 : longPath ? path->result.longPath : path->result.shortPath;
  if (path) {
    ++tally.computed;
    const std::string_view call = fields.Data(Call);
    tally.odx.Offer(part.number, call, km, longPath);
    const std::string_view band = BandOf(fields);
    if (!band.empty()) tally.OnBandInAnyCase(band).Offer(part.number, call, km, longPath);
  }
  if (settings.table) return AppendTableLine(settings, fields, from, to, path, chunk.output);
  NewFields added;
  if (settings.fillGrids) {
    if (to.fromPosition && fields.Field(Grid) == nullptr && fields.Field(VuccGrids) == nullptr) {
      added.Add("GRIDSQUARE", GridsquareText(to.place->locator));
      ++tally.gridsAdded;
    }
    if (from.place && (!fromFields || from.fromPosition) && fields.Field(MyGrid) == nullptr &&
        fields.Field(MyVuccGrids) == nullptr) {
      added.Add("MY_GRIDSQUARE", GridsquareText(from.place->locator));
      ++tally.myGridsAdded;
    }
  }
  // An empty DISTANCE is no distance: it is filled as a missing one is
  // added.
  const AdifField* old = fields.Field(Distance);
  const bool empty = old != nullptr && fields.Data(Distance).empty();
  std::string distance;
  if (path && (old == nullptr || empty || settings.overwrite)) {
    ++(old != nullptr && !empty ? tally.replaced : tally.added);
    distance = DistanceText(km, arithmetic);
    if (old == nullptr) added.Add("DISTANCE", std::move(distance));
  } else {
    if (path) ++tally.kept;
    old = nullptr;
  }
  if (old == nullptr && added.empty()) {
    chunk.output.append(chunk.bytes, part.begin, part.end - part.begin);
    return;
  }
  AppendChanged(chunk, part, old, distance, added, chunk.output);
}

// The chunk's parts a block at a time: the stations of its records read,
// their paths worked together, several at a time, then each part written
// in its turn.
void ProcessChunk(const LogSettings& settings, LogThread& thread, AdifChunk& chunk) {
  ReadAdifParts(chunk, KnownFields);
  const std::vector<AdifPart>& parts = chunk.parts;
  for (std::size_t begin = 0; begin < parts.size();) {
    thread.records.clear();
    thread.queries.clear();
    std::size_t end = begin;
    for (; end < parts.size() && thread.records.size() < BlockRecords; ++end)
      if (parts[end].kind == AdifPart::Record)
        ReadRecordStations(settings, thread, chunk, parts[end]);
    // The log shows the distance alone, the table the bearings too.
    thread.context.Paths(thread.queries, settings.table);
    std::size_t next = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (parts[i].kind == AdifPart::Record) {
        const ReadRecord& record = thread.records[next++];
        std::optional<PathFigures> path;
        if (record.query != ReadRecord::NoQuery) path = thread.queries[record.query].figures;
        FinishRecord(settings, record, path, chunk);
      } else if (!settings.table) {
        chunk.output.append(chunk.bytes, parts[i].begin, parts[i].end - parts[i].begin);
      }
    }
    begin = end;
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

// Record numbers a summary names for each count, at most.
constexpr std::size_t ListedRecords = 5;

const char* UnitName(DistanceUnit unit) {
  switch (unit) {
    case DistanceUnit::Kilometres:
      break;
    case DistanceUnit::StatuteMiles:
      return "mi";
    case DistanceUnit::NauticalMiles:
      return "nmi";
  }
  return "km";
}

std::string SummaryDistance(float km, DistanceUnit unit) {
  std::string text;
  AppendDistance(km, unit, {}, text);
  return text;
}

// "record 4", "records 2, 3 and 9", "records 1, 2, 3, 4, 5, ...".
std::string RecordsText(const AdifTally::Records& records) {
  std::string text = records.first.size() == 1 ? "record " : "records ";
  for (std::size_t i = 0; i < records.first.size(); ++i) {
    const bool last = i + 1 == records.first.size();
    if (i > 0) text += last && records.records == static_cast<long>(i + 1) ? " and " : ", ";
    text += std::to_string(records.first[i]);
  }
  if (records.records > static_cast<long>(records.first.size())) text += ", ...";
  return text;
}

// The bands from the longest wavelength, those ADIF does not name after
// them.
std::vector<const std::pair<std::string, AdifTally::Odx>*> BandsInOrder(const AdifTally& tally) {
  std::vector<const std::pair<std::string, AdifTally::Odx>*> bands;
  for (const auto& band : tally.bands) bands.push_back(&band);
  std::stable_sort(bands.begin(), bands.end(), [](const auto* a, const auto* b) {
    const std::size_t ra = BandRank(a->first), rb = BandRank(b->first);
    return ra != rb ? ra < rb : a->first < b->first;
  });
  return bands;
}

std::string OdxText(const AdifTally::Odx& odx, DistanceUnit unit) {
  return (odx.call.empty() ? std::string("no call") : Quoted(odx.call)) + " at " +
         SummaryDistance(odx.km, unit) + " " + UnitName(unit) +
         (odx.longPath ? " by the long path" : "") + " (record " + std::to_string(odx.record) + ")";
}

void WriteSummary(std::ostream& err, const AdifTally& tally, const LogSettings& settings,
                  const HomeStationOnce& home) {
  const bool table = settings.table;
  const DistanceUnit unit = settings.options.unit;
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
  if (tally.gridsAdded + tally.myGridsAdded > 0)
    WriteMessage(err,
                 Listed({Unless(tally.gridsAdded, std::to_string(tally.gridsAdded) + " GRIDSQUARE"),
                         Unless(tally.myGridsAdded,
                                std::to_string(tally.myGridsAdded) + " MY_GRIDSQUARE")}) +
                     (tally.gridsAdded + tally.myGridsAdded == 1 ? " field" : " fields") +
                     " added (--fill-grids)");
  long left = 0;
  for (const AdifTally::Records& records : tally.left) left += records.count;
  const auto reason = [&](AdifTally::Reason which, std::string what, std::string after = {}) {
    const AdifTally::Records& records = tally.left[which];
    return Unless(records.count, std::to_string(records.count) + " with " + what + " (" +
                                     RecordsText(records) + after + ")");
  };
  if (left > 0)
    WriteMessage(err,
                 std::to_string(left) +
                     (table ? " left without a path: " : " left without a distance: ") +
                     Listed({reason(AdifTally::NoLocator, "no locator or position"),
                             reason(AdifTally::Placeholder, "a placeholder for no place",
                                    "; --keep-placeholders takes them as places"),
                             reason(AdifTally::TooCoarse, "a grid too coarse, a 2-character field"),
                             reason(AdifTally::BadLocator, "a bad locator or position"),
                             reason(AdifTally::NoHome, "no home station",
                                    "; " + home.Failure() + "; --from gives one")}));
  if (tally.refused.count > 0)
    WriteMessage(
        err, Counted(tally.refused.count, "bad locator or position", "bad locators or positions") +
                 " taken as absent (" + RecordsText(tally.refused) + ")");
  if (tally.homePlaceholders.count > 0)
    WriteMessage(err, Counted(tally.homePlaceholders.count, "record", "records") +
                          " with a placeholder for its own place, the home station taken (" +
                          RecordsText(tally.homePlaceholders) + ")");
  if (tally.contradictions.count > 0)
    WriteMessage(err, Counted(tally.contradictions.count, "record", "records") +
                          " with a position outside its grid, the grid taken (" +
                          RecordsText(tally.contradictions) + ")");
  if (tally.computed == 0) return;
  WriteMessage(err, "ODX: " + OdxText(tally.odx, unit));
  for (const auto* band : BandsInOrder(tally))
    WriteMessage(err, "ODX on " + Quoted(band->first) + ": " + OdxText(band->second, unit));
}

void AppendJsonRecords(const AdifTally::Records& records, std::string& line) {
  line.append("{\"count\": ").append(std::to_string(records.count)).append(", \"records\": [");
  for (std::size_t i = 0; i < records.first.size(); ++i)
    line.append(i == 0 ? "" : ", ").append(std::to_string(records.first[i]));
  line.append("]}");
}

void AppendJsonOdx(const AdifTally::Odx& odx, DistanceUnit unit, std::string& line) {
  line.append("{\"call\": ");
  AppendTableText(Format::Json, odx.call, line);
  line.append(", \"distance_").append(UnitName(unit)).append("\": ");
  line.append(SummaryDistance(odx.km, unit));
  line.append(", \"long_path\": ").append(odx.longPath ? "true" : "false");
  line.append(", \"record\": ").append(std::to_string(odx.record)).append("}");
}

// The summary as one JSON object on a line of its own, for the table in
// JSON.
void WriteJsonSummary(std::ostream& err, const AdifTally& tally, const LogSettings& settings,
                      const HomeStationOnce& home) {
  const DistanceUnit unit = settings.options.unit;
  std::string line = "{\"records\": " + std::to_string(tally.read) +
                     ", \"computed\": " + std::to_string(tally.computed) + ", \"left\": {";
  static constexpr std::array<std::string_view, AdifTally::ReasonCount> ReasonKeys = {
      "no_locator", "placeholder", "too_coarse", "bad_locator", "no_home"};
  for (std::size_t i = 0; i < ReasonKeys.size(); ++i) {
    line.append(i == 0 ? "\"" : ", \"").append(ReasonKeys[i]).append("\": ");
    AppendJsonRecords(tally.left[i], line);
  }
  line.append("}, \"no_home_reason\": ");
  if (tally.left[AdifTally::NoHome].count > 0) {
    AppendTableText(Format::Json, home.Failure(), line);
  } else {
    line.append("null");
  }
  line.append(", \"bad_fields\": ");
  AppendJsonRecords(tally.refused, line);
  line.append(", \"home_placeholders\": ");
  AppendJsonRecords(tally.homePlaceholders, line);
  line.append(", \"contradictions\": ");
  AppendJsonRecords(tally.contradictions, line);
  line.append(", \"odx\": ");
  if (tally.computed > 0) {
    AppendJsonOdx(tally.odx, unit, line);
  } else {
    line.append("null");
  }
  line.append(", \"odx_by_band\": {");
  bool first = true;
  for (const auto* band : BandsInOrder(tally)) {
    line.append(first ? "" : ", ");
    first = false;
    AppendTableText(Format::Json, band->first, line);
    line.append(": ");
    AppendJsonOdx(band->second, unit, line);
  }
  line.append("}}\n");
  err << line;
}

// The name of the input in messages.
std::string InputName(const AdifOptions& adif) {
  return adif.input == "-" ? std::string("standard input") : Quoted(adif.input);
}

bool IsBlankText(char ch) {
  return IsSpace(ch) || ch == 0x1a;
}

bool StartsWithWord(std::string_view text, std::string_view upper) {
  return text.size() >= upper.size() && AdifNameIs(text.substr(0, upper.size()), upper);
}

// The name of the format of a log that is no ADIF but another way of
// writing one down, by its start; empty for any other text.
std::string_view OtherFormat(std::string_view head) {
  if (head.starts_with(ByteOrderMark)) head.remove_prefix(ByteOrderMark.size());
  while (!head.empty() && IsBlankText(head.front())) head.remove_prefix(1);
  if (StartsWithWord(head, "<?XML") || StartsWithWord(head, "<ADX"))
    return "an ADX file (ADIF as XML)";
  if (StartsWithWord(head, "START-OF-LOG:")) return "a Cabrillo log";
  const std::string_view line = head.substr(0, head.find('\n'));
  if (head.find('<') == std::string_view::npos &&
      line.find_first_of(",;\t") != std::string_view::npos)
    return "a CSV file";
  return {};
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
      threads_.push_back(std::make_unique<LogThread>(settings.options, home));
    work_.emplace(jobs, [this](AdifChunk& chunk, int thread) {
      ProcessChunk(settings_, *threads_[static_cast<std::size_t>(thread)], chunk);
    });
  }

  // False once the log is broken or the output failed: nothing more to do.
  bool Going() const { return !fault_ && writing_; }

  void Submit(AdifChunk chunk) {
    const std::size_t weight = chunk.bytes.size();
    work_->Submit(std::move(chunk), weight);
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
  // A chunk that held a record far larger than most is let go rather than
  // kept with its room, so that the spares stay small.
  void GiveBack(AdifChunk chunk) {
    if (chunk.bytes.capacity() > MostSpareBytes || chunk.output.capacity() > MostSpareBytes)
      chunk = AdifChunk();
    spare_.push_back(std::move(chunk));
  }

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
      ProcessChunk(settings_, *threads_.back(), again);
      done = std::move(again);
    }
    if (done.offset == 0) head_.assign(done.bytes, 0, std::min(done.bytes.size(), HeadBytes));
    // A file of another format is named as such, however it broke.
    if ((done.last || done.fault) && !structured_ && !done.structured) {
      const std::string_view format = OtherFormat(head_);
      if (!format.empty()) {
        fault_ = LogFault{"this is " + std::string(format) + ": export the log as ADI", 0};
        return;
      }
    }
    // A log broken before its first <EOH> or <EOR> is named by the byte
    // where it breaks: that it showed none before then says nothing.
    if (done.last && !done.fault && !structured_ && !done.structured && !Blank(done)) {
      fault_ = LogFault{"no <EOH> or <EOR> in it: this is no ADIF log", 0};
      return;
    }
    structured_ = structured_ || done.structured;
    writing_ = writer_.Write(done.output);
    tally_.Add(done.tally, records_);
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

  // The start of the log, which tells another format by its first words.
  static constexpr std::size_t HeadBytes = 1024;
  std::string head_;
  const LogSettings& settings_;
  BlockWriter& writer_;
  // One a thread, and the last for reading again here.
  std::vector<std::unique_ptr<LogThread>> threads_;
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

void AdifTally::Records::Note(long record) {
  ++count;
  if (last == record) return;
  last = record;
  ++records;
  if (first.size() < ListedRecords) first.push_back(record);
}

void AdifTally::Records::Add(const Records& later, long recordsBefore) {
  count += later.count;
  records += later.records;
  for (long record : later.first)
    if (first.size() < ListedRecords) first.push_back(record + recordsBefore);
}

void AdifTally::Odx::Offer(const Odx& contact, long recordsBefore) {
  // The first of equally far contacts stays.
  if (contact.km <= km) return;
  *this = contact;
  record += recordsBefore;
}

void AdifTally::Odx::Offer(long contact, std::string_view contactCall, float contactKm,
                           bool contactLongPath) {
  if (contactKm <= km) return;
  record = contact;
  call.assign(contactCall);
  km = contactKm;
  longPath = contactLongPath;
}

AdifTally::Odx& AdifTally::OnBand(std::string_view band) {
  for (auto& entry : bands)
    if (entry.first == band) return entry.second;
  return bands.emplace_back(std::string(band), Odx{}).second;
}

AdifTally::Odx& AdifTally::OnBandInAnyCase(std::string_view band) {
  const auto lower = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  };
  for (auto& entry : bands)
    if (std::equal(band.begin(), band.end(), entry.first.begin(), entry.first.end(),
                   [&](char given, char kept) { return lower(given) == kept; }))
      return entry.second;
  std::string lowered(band);
  for (char& ch : lowered) ch = lower(ch);
  return bands.emplace_back(std::move(lowered), Odx{}).second;
}

void AdifTally::OfferOnBand(std::string_view band, const Odx& contact, long recordsBefore) {
  OnBand(band).Offer(contact, recordsBefore);
}

void AdifTally::Add(const AdifTally& later, long recordsBefore) {
  read += later.read;
  computed += later.computed;
  added += later.added;
  replaced += later.replaced;
  kept += later.kept;
  gridsAdded += later.gridsAdded;
  myGridsAdded += later.myGridsAdded;
  for (std::size_t i = 0; i < left.size(); ++i) left[i].Add(later.left[i], recordsBefore);
  refused.Add(later.refused, recordsBefore);
  homePlaceholders.Add(later.homePlaceholders, recordsBefore);
  contradictions.Add(later.contradictions, recordsBefore);
  odx.Offer(later.odx, recordsBefore);
  for (const auto& band : later.bands) OfferOnBand(band.first, band.second, recordsBefore);
}

int RunAdif(const Options& options, const AdifOptions& given, int jobs, std::istream& in,
            std::ostream& out, std::ostream& err) {
  // "-o -" is standard output, as "-" is for the input.
  AdifOptions adif = given;
  if (adif.output == "-") adif.output = {};
  const bool table = options.format != Format::Text;
  HomeStationOnce home;
  LogSettings settings{options,      table, adif.overwrite, adif.keepPlaceholders, adif.fillGrids,
                       std::nullopt, home};
  // --from is read as a query reads a station, pasted forms and all.
  if (!adif.from.empty()) settings.from = ReadStation(adif.from, options.arithmetic);

  std::ifstream file;
  std::istream& input = OpenInputFile(adif.input, in, file);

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
  const auto summary = [&] {
    if (options.format == Format::Json) return WriteJsonSummary(err, run.Tally(), settings, home);
    WriteSummary(err, run.Tally(), settings, home);
  };
  // What went out before a break is told as a whole log's is.
  const auto incomplete = [&](const std::string& why, long before) {
    WriteMessage(err, why);
    if (!adif.output.empty()) {
      WriteMessage(err, where + " is left as it was");
    } else if (before > 0) {
      WriteMessage(err, "standard output holds the records before record " +
                            std::to_string(before) + " only: it is incomplete");
      if (run.Tally().read > 0) summary();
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
  summary();
  return 0;
}

}  // namespace qth::logs
