#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <ios>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <thread>

#include "adif_parts.h"
#include "contest.h"
#include "edi_parts.h"
#include "logs.h"
#include "logs_parts.h"
#include "numbers.h"
#include "pipeline.h"

namespace qth::logs {
namespace {

// Bytes looked at to tell an EDI log from an ADIF one, at most: either
// shows what it is in its first lines.
constexpr std::size_t MostPeeked = 64 * 1024;

enum class LogKind { Edi, Adif, Blank, Unknown };

bool StartsNoCase(std::string_view text, std::string_view upper) {
  return text.size() >= upper.size() && AdifNameIs(text.substr(0, upper.size()), upper);
}

// What a line's start or a tag says of the log, where it says anything: a
// REG1TEST header or its contacts' section, or ADIF's <EOH>, <EOR> or a
// field <NAME:LENGTH...>.
std::optional<LogKind> KindOfLine(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  line.remove_prefix(first);
  for (std::string_view opening : {"[REG1TEST", "REG1TEST", "[QSO"})
    if (StartsNoCase(line, opening)) return LogKind::Edi;
  return std::nullopt;
}
std::optional<LogKind> KindOfTag(std::string_view tag) {  // between < and >
  if (AdifNameIs(tag, "EOH") || AdifNameIs(tag, "EOR")) return LogKind::Adif;
  const auto colon = tag.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == tag.size()) return std::nullopt;
  const char digit = tag[colon + 1];
  return digit >= '0' && digit <= '9' ? std::optional(LogKind::Adif) : std::nullopt;
}

bool WouldWait(const std::ios_base::failure& failure) {
  return failure.code() == std::errc::resource_unavailable_try_again ||
         failure.code() == std::errc::operation_would_block;
}

// The log's first bytes, up to what tells its kind; whichever of an EDI
// line and an ADIF tag comes first decides.
struct Peeked {
  std::string bytes;
  LogKind kind = LogKind::Unknown;
  std::string error;
  bool ended = false;  // the input with it, which is not read again
};
Peeked Peek(std::streambuf& in) {
  Peeked peeked;
  std::string& bytes = peeked.bytes;
  std::size_t line = 0, tag = std::string::npos;
  bool lineSeen = false;
  while (bytes.size() < MostPeeked) {
    int next;
    try {
      next = in.sbumpc();
    } catch (const std::ios_base::failure& failure) {
      if (!WouldWait(failure)) {
        peeked.error = failure.code().message();
        return peeked;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (next == std::char_traits<char>::eof()) {
      peeked.ended = true;
      break;
    }
    const char ch = static_cast<char>(next);
    bytes += ch;
    if (bytes == ByteOrderMark) line = bytes.size();
    if (ch == '<') tag = bytes.size();
    std::optional<LogKind> kind;
    if (!lineSeen && bytes.size() - line >= 16) {
      kind = KindOfLine(std::string_view(bytes).substr(line));
      lineSeen = true;
    }
    if (ch == '>' && tag != std::string::npos) {
      if (!kind && !lineSeen) kind = KindOfLine(std::string_view(bytes).substr(line));
      if (!kind) kind = KindOfTag(std::string_view(bytes).substr(tag, bytes.size() - 1 - tag));
      tag = std::string::npos;
    }
    if (ch == '\n') {
      if (!kind && !lineSeen) kind = KindOfLine(std::string_view(bytes).substr(line));
      line = bytes.size();
      lineSeen = false;
    }
    if (kind) {
      peeked.kind = *kind;
      return peeked;
    }
  }
  if (!lineSeen) {
    if (const auto kind = KindOfLine(std::string_view(bytes).substr(line))) peeked.kind = *kind;
  }
  std::string_view rest = bytes;
  if (rest.starts_with(ByteOrderMark)) rest.remove_prefix(ByteOrderMark.size());
  if (peeked.kind == LogKind::Unknown &&
      rest.find_first_not_of(" \t\r\n\f\v\x1a") == std::string_view::npos)
    peeked.kind = LogKind::Blank;
  return peeked;
}

// The bytes peeked at, then the rest of the stream, if any: a terminal
// is not asked again for an end it has given.
class PeekedInput : public std::streambuf {
 public:
  PeekedInput(Peeked& peeked, std::streambuf& rest)
      : peeked_(std::move(peeked.bytes)), rest_(rest), ended_(peeked.ended), buffer_(64 * 1024) {
    setg(peeked_.data(), peeked_.data(), peeked_.data() + peeked_.size());
  }

 protected:
  std::streamsize showmanyc() override { return ended_ ? -1 : rest_.in_avail(); }
  int_type underflow() override {
    if (ended_) return traits_type::eof();
    std::streamsize ready = rest_.in_avail();
    if (ready <= 0) {
      if (rest_.sgetc() == traits_type::eof()) return traits_type::eof();
      ready = std::max<std::streamsize>(rest_.in_avail(), 1);
    }
    const auto got =
        rest_.sgetn(buffer_.data(), std::min(ready, static_cast<std::streamsize>(buffer_.size())));
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string peeked_;
  std::streambuf& rest_;
  bool ended_;
  std::vector<char> buffer_;
};

// The input as read ahead, as a stream for the EDI reader; a read that
// fails throws, so that the reader stops where it is rather than take the
// log for ended.
class SourceInput : public std::streambuf {
 public:
  explicit SourceInput(InputSource& source) : source_(source), buffer_(64 * 1024) {}

 protected:
  int_type underflow() override {
    const std::size_t got = source_.Read(buffer_.data(), buffer_.size());
    if (got == 0) {
      if (!source_.ReadError().empty()) throw std::ios_base::failure(source_.ReadError());
      return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  InputSource& source_;
  std::vector<char> buffer_;
};

// A stream whose bytes go to the block writer.
class WriterOutput : public std::streambuf {
 public:
  explicit WriterOutput(BlockWriter& writer) : writer_(writer) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char byte = traits_type::to_char_type(ch);
    return writer_.Write(std::string_view(&byte, 1)) ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return writer_.Write(std::string_view(bytes, static_cast<std::size_t>(count))) ? count : 0;
  }

 private:
  BlockWriter& writer_;
};

// The fields of a contact line; the table's header is their names.
constexpr std::array<std::string_view, 10> ContactKeys = {
    "record", "date", "time", "call", "band", "locator", "km", "points", "claimed_points", "note"};

// Kilometres to 0.01, cut rather than rounded, so that the whole km shown
// are those the rule counted from: 43.999 is 43.99, never 44.00.
std::string KmText(double km) {
  const double whole = std::floor(km);
  auto hundredths = static_cast<long long>(std::floor((km - whole) * 100));
  if (hundredths > 99) hundredths = 99;
  const std::string fraction = std::to_string(hundredths);
  return std::to_string(static_cast<long long>(whole)) + '.' +
         (hundredths < 10 ? "0" + fraction : fraction);
}

// A log's text as a table's field: no tabs or control characters in TSV.
std::string TableText(Format format, std::string_view text) {
  std::string clean(text);
  if (format == Format::Tsv)
    for (char& ch : clean)
      if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return clean;
}

void AppendContactLine(Format format, const Contact& contact, const ScoredContact& scored,
                       std::string& out) {
  const std::string note = ContactNote(scored);
  if (format == Format::Text) {
    out += "record " + std::to_string(scored.record) + ": " +
           (contact.call.empty() ? std::string("-") : std::string(contact.call)) + ' ' +
           (contact.locator.empty() ? std::string("-") : std::string(contact.locator));
    if (scored.km) out += ' ' + KmText(*scored.km) + " km";
    out += ", " + std::to_string(scored.points) + (scored.points == 1 ? " point" : " points");
    if (!note.empty()) out += ": " + note;
    out += '\n';
    return;
  }
  Fields line(format, ContactKeys, out);
  line.Add(std::to_string(scored.record), false);
  for (std::string_view text :
       {contact.date, contact.time, contact.call, contact.band, contact.locator})
    line.Add(TableText(format, text), true);
  if (scored.km) {
    line.Add(KmText(*scored.km), false);
  } else {
    line.AddNone();
  }
  line.Add(std::to_string(scored.points), false);
  if (scored.claimedPoints) {
    line.Add(std::to_string(*scored.claimedPoints), false);
  } else {
    line.AddNone();
  }
  line.Add(note, true);
  line.Close();
  out += '\n';
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The ADIF fields a contact is scored from.
enum ContactField { Call, QsoDate, TimeOn, Band, Freq, Grid, MyGrid, ContactFieldCount };
constexpr std::array<std::string_view, ContactFieldCount> ContactFieldNames = {
    "CALL", "QSO_DATE", "TIME_ON", "BAND", "FREQ", "GRIDSQUARE", "MY_GRIDSQUARE"};
constexpr AdifNames ContactFields(ContactFieldNames);

// What a run keeps between contacts.
struct ContestRun {
  Format format;
  ContestScore& score;
  BlockWriter& writer;
  std::string line;
  // ADIF: the home station of the records that name none, and how many
  // found none anywhere.
  std::optional<std::string> from;
  HomeStationOnce home;
  std::uint64_t homeless = 0;

  void Scored(const Contact& contact) {
    const ScoredContact scored = score.Add(contact);
    line.clear();
    AppendContactLine(format, contact, scored, line);
    writer.Write(line);
  }

  void Record(const AdifChunk& chunk, const AdifPart& part) {
    std::array<std::string_view, ContactFieldCount> data{};
    std::array<bool, ContactFieldCount> found{};
    const std::string_view bytes = chunk.bytes;
    for (std::size_t i = part.firstField; i < part.firstField + part.fieldCount; ++i) {
      const AdifField& field = chunk.fields[i];
      if (field.known == AdifNames::None) continue;
      const auto n = static_cast<std::size_t>(field.known);
      if (found[n]) continue;
      found[n] = true;
      data[n] = Trimmed(bytes.substr(field.data, field.dataLength));
    }
    Contact contact;
    contact.call = data[Call];
    contact.date = data[QsoDate];
    contact.time = data[TimeOn];
    contact.band = data[Band].empty() ? BandOfFrequency(data[Freq]) : data[Band];
    contact.locator = data[Grid];
    contact.home = data[MyGrid];
    // The home station is looked for only where there is a locator to
    // score, as adif does.
    if (contact.home.empty() && !contact.locator.empty()) {
      if (from) {
        contact.home = *from;
      } else if (home.Get()) {
        contact.home = home.Get()->locator;
      } else {
        ++homeless;
      }
    }
    Scored(contact);
  }
};

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string OdxText(const Odx& odx) {
  return odx.call + ';' + odx.locator + ';' + std::to_string(odx.wholeKm);
}

void WriteContestSummary(std::ostream& err, const ContestRule& rule, const ContestRun& run,
                         const std::optional<EdiClaims>& edi) {
  const ContestSummary& summary = run.score.Summary();
  const std::uint64_t others = summary.contacts - summary.valid - summary.duplicates;
  WriteMessage(err, Counted(summary.contacts, "contact", "contacts") + " read from an " +
                        (edi ? "EDI" : "ADIF") + " log: " + std::to_string(summary.valid) +
                        " valid, " + Counted(summary.duplicates, "duplicate", "duplicates") +
                        (others > 0 ? ", " + std::to_string(others) + " without points" : ""));
  std::string score = std::to_string(summary.total) + " points by " + std::string(rule.name);
  if (!edi) {
    score += " (an ADIF log claims none)";
  } else {
    score += ", " + std::to_string(summary.claimedTotal) + " claimed";
    if (summary.claimed < summary.contacts)
      score += " (" + std::to_string(summary.claimed) + " of the contacts claim points)";
    score += ": " + Counted(summary.claimsDiffering, "claim differs", "claims differ");
  }
  WriteMessage(err, score);
  if (summary.odx)
    WriteMessage(err, "ODX: " + Quoted(summary.odx->call) + ' ' + summary.odx->locator + " at " +
                          KmText(summary.odx->km) + " km (record " +
                          std::to_string(summary.odx->record) + ")");
  WriteMessage(err, Counted(summary.largeSquares, "large square", "large squares"));
  if (run.homeless > 0)
    WriteMessage(err, Counted(run.homeless, "contact", "contacts") + " without a home station (" +
                          run.home.Failure() + "; --from gives one)");
  if (!edi) return;
  const auto claimed = [](const std::optional<long long>& value) {
    return value ? std::to_string(*value) : std::string("none");
  };
  WriteMessage(err, "the header claims CQSOP " + claimed(edi->qsoPoints) + ", CToSc " +
                        claimed(edi->total) + ", CODXC " + edi->odx.value_or("none") +
                        "; computed " + std::to_string(summary.total) + ", " +
                        std::to_string(summary.total) + ", " +
                        (summary.odx ? OdxText(*summary.odx) : std::string("none")));
}

const ContestRule& RuleNamed(std::string_view name) {
  if (name.empty()) return ContestRules().front();
  if (const ContestRule* rule = FindContestRule(name)) return *rule;
  std::string names;
  const auto rules = ContestRules();
  for (std::size_t i = 0; i < rules.size(); ++i)
    names += (i == 0 ? "" : i + 1 == rules.size() ? " or " : ", ") + std::string(rules[i].name);
  FailUsage(Quoted(name) + ": no such rule (" + names + ")");
}

std::FILE* TemporaryFile() {
  std::string error;
  std::FILE* file = OpenSpoolFile(error);
  if (file == nullptr) FailQuery("a temporary file for the contacts: " + error);
  return file;
}

// The contacts of a log written back, held until its header has gone out.
struct Spool {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{TemporaryFile(), &std::fclose};
  __gnu_cxx::stdio_filebuf<char> buffer{file.get(),
                                        std::ios::in | std::ios::out | std::ios::binary};
  std::iostream stream{&buffer};
};

}  // namespace

int RunContest(const Options& options, const ContestOptions& contest, std::istream& in,
               std::ostream& out, std::ostream& err) {
  const ContestRule& rule = RuleNamed(contest.rules);
  std::optional<std::string> from;
  if (!contest.from.empty()) {
    from = ReadStation(contest.from, options.arithmetic).locator;
    if (from->size() < 6)
      FailUsage(Quoted(*from) +
                ": --from of a contest is a 6-character locator or a position, whose square "
                "the rule measures from");
  }

  std::ifstream file;
  std::istream& input = OpenInputFile(contest.input, in, file);
  const std::string inputName =
      contest.input == "-" ? std::string("standard input") : Quoted(contest.input);

  Peeked peeked = Peek(*input.rdbuf());
  if (!peeked.error.empty()) FailQuery(inputName + ": " + peeked.error);
  if (peeked.kind == LogKind::Unknown)
    FailQuery(inputName +
              ": neither an EDI log (no [REG1TEST] or [QSORecords] line) nor an ADIF log (no "
              "<EOH>, <EOR> or field)");
  const bool edi = peeked.kind == LogKind::Edi;
  if (contest.fix && !edi)
    FailUsage(inputName + ": --fix writes an EDI log back; an ADIF log has no points to fix");
  if (from && edi)
    FailUsage("--from belongs to an ADIF log: an EDI log names its own home (PWWLo)");

  ReplacementFile replacement;
  std::string fileError;
  if (!contest.output.empty()) OpenOutputFile(contest.input, contest.output, replacement);
  BlockWriter writer =
      contest.output.empty() ? BlockWriter(out) : BlockWriter([&](std::string_view bytes) {
        return replacement.Write(bytes, fileError);
      });

  PeekedInput peekedInput(peeked, *input.rdbuf());
  std::istream whole(&peekedInput);
  InputSource source(whole, nullptr);
  ContestScore score(rule);
  ContestRun run{options.format, score, writer, {}, from, {}, 0};
  if (!contest.fix && options.format == Format::Tsv) writer.Line(TabJoined({ContactKeys}));

  std::optional<EdiClaims> claims;
  std::string fault;
  if (edi) {
    SourceInput sourceInput(source);
    std::istream ediInput(&sourceInput);
    ediInput.exceptions(std::ios::badbit);
    if (!contest.fix) source.BeforeWait([&] { writer.Flush(); });
    try {
      if (contest.fix) {
        Spool spool;
        WriterOutput writerOutput(writer);
        std::ostream fixed(&writerOutput);
        spool.stream.exceptions(std::ios::badbit);
        claims = RewriteEdi(ediInput, fixed, spool.stream, score);
      } else {
        claims = ReadEdi(ediInput, [&](const Contact& contact) { run.Scored(contact); });
      }
    } catch (const EdiError& error) {
      fault = error.what();
    } catch (const std::ios_base::failure& failure) {
      fault = source.ReadError().empty()
                  ? std::string("the temporary file of the contacts: ") + failure.what()
                  : source.ReadError();
    }
  } else {
    AdifSplitter splitter(source);
    std::string leftover;
    std::uint64_t leftoverOffset = 0;
    long records = 0;
    bool structured = false;
    // A chunk's reading, the bytes its last whole record left over put
    // back before it, record by record; false at a fault.
    const auto take = [&](AdifChunk& chunk) {
      if (!leftover.empty()) {
        chunk.bytes.insert(0, leftover);
        chunk.offset = leftoverOffset;
        leftover.clear();
      }
      ReadAdifParts(chunk, ContactFields);
      structured = structured || chunk.structured;
      for (const AdifPart& part : chunk.parts)
        if (part.kind == AdifPart::Record) run.Record(chunk, part);
      records += chunk.records;
      if (chunk.fault) {
        fault = "record " + std::to_string(records + 1) + " at byte " +
                std::to_string(chunk.offset + chunk.fault->at) + ": " + chunk.fault->what;
        return false;
      }
      if (chunk.last && !structured && peeked.kind != LogKind::Blank) {
        fault = "no <EOH> or <EOR> in it: this is no ADIF log";
        return false;
      }
      leftover.assign(chunk.bytes, chunk.complete);
      leftoverOffset = chunk.offset + chunk.complete;
      if (leftover.size() > MostPartBytes) {
        fault = "record " + std::to_string(records + 1) + " at byte " +
                std::to_string(leftoverOffset) + ": no <EOR> within " + std::string(MostPartText);
        return false;
      }
      return true;
    };
    AdifChunk chunk, ready;
    source.BeforeWait([&] {
      if (fault.empty() && splitter.Ready(ready) && !take(ready)) source.Stop();
      writer.Flush();
    });
    while (fault.empty() && splitter.Next(chunk))
      if (!take(chunk)) break;
    if (fault.empty() && !source.ReadError().empty()) fault = source.ReadError();
  }

  const bool writing = writer.Flush();
  const std::string where =
      contest.output.empty() ? std::string("standard output") : Quoted(contest.output);
  const auto incomplete = [&](const std::string& why) {
    WriteMessage(err, why);
    if (!contest.output.empty()) {
      WriteMessage(err, where + " is left as it was");
    } else if (!contest.fix && score.Summary().contacts > 0) {
      WriteMessage(err, "standard output holds the contacts before it only: it is incomplete");
    }
    return QueryStatus;
  };
  if (!fault.empty()) return incomplete(inputName + ": " + fault);
  if (!writing)
    return incomplete(contest.output.empty() ? "standard output: write error" : fileError);
  if (!contest.output.empty() && !replacement.Finish(fileError)) return incomplete(fileError);
  WriteContestSummary(err, rule, run, claims);
  return 0;
}

}  // namespace qth::logs
