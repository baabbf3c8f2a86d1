// Arbitrary bytes as an ADIF log, through the adif command as a user runs
// it: DISTANCE added to the log and the table in either format, on one
// thread and on two, and on some inputs fed with pauses, so that what is
// whole is answered before the rest has come and a record is cut between
// two chunks, and GRIDSQUARE filled in where positions give it. Run it in a directory of its own:
// records without a home of their own are answered from the home station file there, if any.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli.h"
#include "pipeline.h"
#include "storage.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

struct Outcome {
  int status;
  std::string out, err;
  bool operator==(const Outcome&) const = default;
};

// The log in pieces, with a pause before some of them longer than the
// program waits before it answers what has come.
class PausingInput : public std::streambuf {
 public:
  PausingInput(std::string_view bytes, std::vector<std::size_t> cuts)
      : bytes_(bytes), cuts_(std::move(cuts)) {}

 protected:
  int_type underflow() override {
    if (at_ == bytes_.size()) return traits_type::eof();
    std::size_t end = bytes_.size();
    for (std::size_t cut : cuts_)
      if (cut > at_) {
        end = cut;
        break;
      }
    if (at_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    char* begin = const_cast<char*>(bytes_.data()) + at_;
    setg(begin, begin, begin + (end - at_));
    at_ = end;
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> cuts_;
  std::size_t at_ = 0;
};

Outcome Run(std::istream& in, std::vector<const char*> args) {
  std::vector<const char*> argv = {"qthgrids", "adif", "-"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream out, err;
  const int status = qth::RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {status, out.str(), err.str()};
}

Outcome Run(std::string_view bytes, const std::vector<const char*>& args) {
  std::istringstream in{std::string(bytes)};
  return Run(in, args);
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The number right after the first `before` in `text`, or -1.
long NumberAfter(std::string_view text, std::string_view before) {
  const std::size_t at = text.find(before);
  if (at == std::string_view::npos) return -1;
  long number = 0;
  std::size_t i = at + before.size();
  if (i == text.size() || !IsDigit(text[i])) return -1;
  for (; i < text.size() && IsDigit(text[i]); ++i) number = number * 10 + (text[i] - '0');
  return number;
}

// The number before the first `after` at the start of a message, or -1.
long CountBefore(std::string_view err, std::string_view after) {
  const std::size_t at = err.find(after);
  if (at == std::string_view::npos) return -1;
  std::size_t begin = at;
  while (begin > 0 && IsDigit(err[begin - 1])) --begin;
  if (begin == at) return -1;
  return std::stol(std::string(err.substr(begin, at - begin)));
}

// A distance as the program writes it: digits, a point and one digit.
bool IsDistance(std::string_view value) {
  return value.size() >= 3 && value[value.size() - 2] == '.' && IsDigit(value.back()) &&
         value.substr(0, value.size() - 2).find_first_not_of("0123456789") ==
             std::string_view::npos;
}

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

bool IsEndOfRecord(std::string_view text) {
  return text.size() >= 5 && text[0] == '<' && (text[1] | 0x20) == 'e' && (text[2] | 0x20) == 'o' &&
         (text[3] | 0x20) == 'r' && text[4] == '>';
}

bool IsNameCharacter(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  return code > ' ' && code < 0x7f && ch != ',' && ch != ':' && ch != '<' && ch != '>' &&
         ch != '{' && ch != '}';
}
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool NameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((IsLetter(name[i]) ? name[i] & ~0x20 : name[i]) != upper[i]) return false;
  return true;
}

// A field <NAME:LENGTH[:TYPE]>DATA at `at`, as an ADIF reader takes it:
// blanks around the length, zeros before it, the tag within 256 bytes.
struct Field {
  std::string_view name, data;
  std::size_t end;
};
std::optional<Field> FieldAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '<') return std::nullopt;
  const std::string_view rest = text.substr(at + 1, 256);
  std::size_t i = 0;
  while (i < rest.size() && IsNameCharacter(rest[i])) ++i;
  if (i == 0 || i == rest.size() || rest[i] != ':') return std::nullopt;
  const std::string_view name = rest.substr(0, i);
  ++i;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  while (i < rest.size() && rest[i] == '0' && i + 1 < rest.size() && IsDigit(rest[i + 1])) ++i;
  std::size_t length = 0, digits = 0;
  for (; i < rest.size() && IsDigit(rest[i]); ++i, ++digits)
    length = length * 10 + static_cast<std::size_t>(rest[i] - '0');
  if (digits == 0 || digits > 9) return std::nullopt;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size() && rest[i] == ':') {
    ++i;
    while (i < rest.size() && IsLetter(rest[i])) ++i;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
  }
  if (i == rest.size() || rest[i] != '>') return std::nullopt;
  const std::size_t data = at + 1 + i + 1;
  if (data + length > text.size()) return std::nullopt;
  return Field{name, text.substr(data, length), data + length};
}

bool IsBlankData(std::string_view data) {
  for (char ch : data)
    if (!IsSpace(ch)) return false;
  return true;
}

// The output with every field the program added taken out, and the
// values it added, by name; the fields are walked as a reader walks them,
// so that a tag inside another field's data is data. The program adds a
// field only where the record had none, right before its <EOR>, followed
// by the blanks that stand before that <EOR> so that it sits as the other
// fields do; it fills a DISTANCE that holds only blanks; so where the
// input itself goes on with the same field, it is its own.
std::string WithoutAdded(std::string_view in, std::string_view out,
                         std::vector<std::pair<std::string, std::string>>& added) {
  std::string kept;
  std::size_t j = 0;
  while (j < out.size()) {
    const std::size_t i = kept.size();
    const std::optional<Field> field = FieldAt(out, j);
    if (!field) {
      kept += out[j++];
      continue;
    }
    const std::string_view bytes = out.substr(j, field->end - j);
    const bool ours = NameIs(field->name, "DISTANCE") || NameIs(field->name, "GRIDSQUARE") ||
                      NameIs(field->name, "MY_GRIDSQUARE");
    if (!ours || (i <= in.size() && in.substr(i, bytes.size()) == bytes)) {
      kept += bytes;
      j = field->end;
      continue;
    }
    added.emplace_back(std::string(field->name), std::string(field->data));
    const std::optional<Field> filled = FieldAt(in, i);
    if (filled && NameIs(field->name, "DISTANCE") && NameIs(filled->name, "DISTANCE") &&
        IsBlankData(filled->data)) {
      kept += in.substr(i, filled->end - i);
      j = field->end;
      continue;
    }
    std::size_t end = field->end;
    while (end < out.size() && IsSpace(out[end])) ++end;
    const std::size_t count = end - field->end;
    Require(i <= in.size() && IsEndOfRecord(in.substr(i)) && count <= i &&
            in.substr(i - count, count) == out.substr(field->end, count));
    j = end;
  }
  return kept;
}

// The summary's first line, which the counts are read from: a call quoted
// in a later one might hold anything.
std::string_view Summary(std::string_view err) {
  return err.substr(0, err.find('\n'));
}

long Added(std::string_view err) {
  err = Summary(err);
  const long many = CountBefore(err, " DISTANCE fields added");
  const long one = CountBefore(err, " DISTANCE added");
  return many >= 0 ? many : one >= 0 ? one : 0;
}

// A broken log is named by the byte where it breaks, as no log at all, or
// as a log of another format.
void CheckFailure(const Outcome& run, std::size_t size) {
  const long at = NumberAfter(run.err, " at byte ");
  Require((at >= 0 && static_cast<std::size_t>(at) < size) ||
          run.err.find("no <EOH> or <EOR> in it: this is no ADIF log") != std::string::npos ||
          run.err.find(": export the log as ADI\n") != std::string::npos);
}

// A locator the program writes into GRIDSQUARE: 4 or 6 characters.
bool IsGrid(std::string_view value) {
  if (value.size() != 4 && value.size() != 6) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char ch = value[i];
    const bool ok = i == 2 || i == 3 ? IsDigit(ch) : ch >= 'A' && ch <= (i < 2 ? 'R' : 'X');
    if (!ok) return false;
  }
  return true;
}

// The GRIDSQUARE and MY_GRIDSQUARE fields the summary says were added.
long GridsAdded(std::string_view err) {
  const std::size_t at = err.find(" added (--fill-grids)\n");
  if (at == std::string_view::npos) return 0;
  const std::size_t begin = err.rfind("qthgrids: ", at);
  Require(begin != std::string_view::npos);
  long total = 0;
  std::string_view line = err.substr(begin + 10, at - begin - 10);
  while (!line.empty()) {
    const long count = std::atol(std::string(line).c_str());
    Require(count > 0);
    total += count;
    const std::size_t next = line.find(" and ");
    if (next == std::string_view::npos) break;
    line.remove_prefix(next + 5);
  }
  return total;
}

// The log itself, each record as it was or with fields added, one for
// each the summary counts; before a fault, the records before it.
void CheckLog(std::string_view in, const Outcome& run, std::vector<std::string>& added) {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string kept = WithoutAdded(in, run.out, fields);
  long grids = 0;
  for (const auto& [name, value] : fields) {
    if (NameIs(name, "DISTANCE")) {
      Require(IsDistance(value));
      added.push_back(value);
    } else {
      Require(IsGrid(value));
      ++grids;
    }
  }
  if (run.status != 0) {
    Require(in.starts_with(kept));
    return;
  }
  Require(kept == in);
  Require(static_cast<long>(added.size()) == Added(run.err));
  Require(grids == GridsAdded(run.err));
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Require(end != std::string_view::npos);
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Columns(std::string_view line) {
  std::vector<std::string_view> columns;
  for (std::size_t end; (end = line.find('\t')) != std::string_view::npos;) {
    columns.push_back(line.substr(0, end));
    line.remove_prefix(end + 1);
  }
  columns.push_back(line);
  return columns;
}

// Whether `text` is valid UTF-8 with no control characters.
bool CleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code < 0x20) return false;
    if (code < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = code >= 0xf5   ? 0
                               : code >= 0xf0 ? 4
                               : code >= 0xe0 ? 3
                               : code >= 0xc2 ? 2
                                              : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t point = code & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      point = point << 6 | (next & 0x3f);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point < 0xe000)) return false;
    i += length;
  }
  return true;
}

// One line a record, with the summary's counts of records and of paths;
// each column a column of its own; the distances added those of the table.
void CheckTable(const Outcome& table, const Outcome& log, bool tsv,
                const std::vector<std::string>& added) {
  Require(table.status == log.status);
  // The same fault; what was done before it differs.
  if (table.status != 0) {
    Require(Summary(table.err) == Summary(log.err));
    return;
  }
  const std::string_view summary = Summary(table.err);
  long records = 0, paths = 0;
  if (tsv) {
    records = CountBefore(summary, " record read, ") >= 0 ? CountBefore(summary, " record read, ")
                                                          : CountBefore(summary, " records read, ");
    paths = NumberAfter(summary, " read, ");
  } else {
    Require(table.err.starts_with("{\"records\": ") && table.err.ends_with("}\n") &&
            CleanUtf8(summary));
    records = NumberAfter(summary, "{\"records\": ");
    paths = NumberAfter(summary, ", \"computed\": ");
  }
  Require(records >= 0 && paths >= 0);
  Require(NumberAfter(Summary(log.err), " read, ") == paths);
  std::vector<std::string_view> lines = Lines(table.out);
  if (tsv) {
    Require(!lines.empty());
    lines.erase(lines.begin());
  }
  Require(static_cast<long>(lines.size()) == records);
  std::vector<std::string_view> distances;
  long withPath = 0;
  for (std::string_view line : lines) {
    if (!tsv) {
      Require(CleanUtf8(line) && line.starts_with("{\"call\": ") && line.ends_with("}"));
      continue;
    }
    const std::vector<std::string_view> columns = Columns(line);
    Require(columns.size() == 11);
    for (std::string_view column : columns)
      for (char ch : column) Require(static_cast<unsigned char>(ch) >= 0x20);
    if (columns[7].empty()) continue;
    ++withPath;
    distances.push_back(columns[7]);
    distances.push_back(columns[8]);
  }
  if (!tsv) return;
  Require(withPath == paths);
  for (const std::string& value : added) {
    bool found = false;
    for (std::string_view distance : distances) found = found || distance == value;
    Require(found);
  }
}

// Two runs of one log give the same answer, however the machine or a pause
// in the input cut it into chunks.
void CheckSame(const Outcome& got, const Outcome& expected) {
  Require(got == expected);
}

// The log's bytes as the program reads them.
std::string AsRead(std::string_view bytes) {
  qth::TextDecoding decoding;
  std::string text = decoding.Decode(std::string(bytes));
  return text + decoding.Finish();
}

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char ch : bytes) hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
  return hash;
}

// Where some inputs are cut for a pause, from the input itself so that a
// finding replays the same way; none for the rest, as pauses are slow.
std::vector<std::size_t> PausesFor(std::string_view bytes) {
  std::uint64_t hash = Hash(bytes);
  std::vector<std::size_t> cuts;
  if (bytes.size() < 2 || hash % 16 != 0) return cuts;
  for (int i = 0; i < 2; ++i) {
    hash ^= hash << 13, hash ^= hash >> 7, hash ^= hash << 17;
    cuts.push_back(1 + hash % (bytes.size() - 1));
  }
  if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  return cuts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const unsigned choice = size == 0 ? 0 : data[0];
  const bool tsv = (choice & 1) != 0, fromGiven = (choice & 8) != 0;
  std::vector<const char*> common;
  if (fromGiven) common = {"--from", "JO01"};
  const bool homeFileBefore = std::filesystem::exists(qth::HomeStationFileName);

  // Grids are filled into some logs, never into a table.
  std::vector<const char*> logArgs = common;
  if ((choice & 16) != 0) logArgs.push_back("--fill-grids");
  const Outcome log = Run(bytes, logArgs);
  Require(log.status == 0 || log.status == 1);
  // A log in UTF-16 is read, and comes back, as the UTF-8 it stands for.
  const std::string text = AsRead(bytes);
  if (log.status != 0) CheckFailure(log, text.size());
  std::vector<std::string> added;
  CheckLog(text, log, added);

  std::vector<const char*> tableArgs = common;
  tableArgs.push_back(tsv ? "--format=tsv" : "--format=json");
  const Outcome table = Run(bytes, tableArgs);
  CheckTable(table, log, tsv, added);

  // More threads change nothing of the output, the messages or the status.
  const bool tableOnTwo = (choice & 2) != 0;
  std::vector<const char*> twoJobs = tableOnTwo ? tableArgs : logArgs;
  const Outcome& oneJob = tableOnTwo ? table : log;
  twoJobs.insert(twoJobs.end(), {"--jobs", "2"});
  CheckSame(Run(bytes, twoJobs), oneJob);

  // Nor does a pause in the input, which sends out what is whole so far.
  const std::vector<std::size_t> cuts = PausesFor(bytes);
  if (!cuts.empty()) {
    PausingInput pausing(bytes, cuts);
    std::istream in(&pausing);
    const bool spread = (choice & 4) != 0;
    CheckSame(Run(in, spread ? twoJobs : logArgs), spread ? oneJob : log);
  }

  // The command line never makes the home station file.
  Require(homeFileBefore || !std::filesystem::exists(qth::HomeStationFileName));
  return 0;
}
