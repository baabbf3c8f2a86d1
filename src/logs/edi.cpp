#include <array>
#include <istream>
#include <ostream>
#include <utility>

#include "edi_parts.h"
#include "pipeline.h"

namespace qth::logs {
namespace {

constexpr std::size_t kFields = 15;
enum Field : std::size_t {
  kDate = 0,
  kTime = 1,
  kCall = 2,
  kLocator = 9,
  kPoints = 10,
  kDupe = 14
};
constexpr std::size_t kFewestFields = kPoints + 1;

// The header's claimed-score lines, which a rewrite replaces: where the
// claim is kept, whether it is the first of a list (a count before its
// multiplier or bonus), and what the rule gives in its place. CODXC, the
// longest contact, has no number of its own.
struct ClaimLine {
  std::string_view key;  // in upper case
  std::optional<long long> EdiClaims::*claimed;
  bool firstOfList;
  long long (*computed)(const ContestSummary&);
};
constexpr std::array<ClaimLine, 5> kClaimLines{{
    {"CQSOS", &EdiClaims::qsos, true,
     [](const ContestSummary& s) { return static_cast<long long>(s.valid); }},
    {"CQSOP", &EdiClaims::qsoPoints, false, [](const ContestSummary& s) { return s.total; }},
    {"CWWLS", &EdiClaims::squares, true,
     [](const ContestSummary& s) { return static_cast<long long>(s.largeSquares); }},
    {"CTOSC", &EdiClaims::total, false, [](const ContestSummary& s) { return s.total; }},
    {"CODXC", nullptr, false, nullptr},
}};

// Blanks and tabs, which the format allows around its fields.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char ch = text[i];
    const char upper = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    if (upper != prefix[i]) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view text, std::string_view upper) {
  return text.size() == upper.size() && StartsWithNoCase(text, upper);
}

// A whole number of up to 18 digits, blanks around it allowed.
std::optional<long long> WholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::string_view FirstOf(std::string_view list) {
  return list.substr(0, list.find(';'));
}

// The log a line at a time: what each line is, and for a header line or a
// contact where its parts lie in the line as read.
class EdiLines {
 public:
  enum class Kind { Header, Free, Section, Contact, Blank };
  explicit EdiLines(std::istream& in) : in_(in) {}

  bool Next() {
    if (!std::getline(in_, raw_)) {
      if (state_ == State::Header || state_ == State::Remarks)
        throw EdiError(line_ + 1, "the log ends without its [QSORecords] section");
      return false;
    }
    if (!in_.eof()) raw_ += '\n';
    ++line_;
    std::size_t end = raw_.size();
    if (end > 0 && raw_[end - 1] == '\n') --end;
    if (end > 0 && raw_[end - 1] == '\r') --end;
    begin_ = line_ == 1 && raw_.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    text_ = std::string_view(raw_).substr(begin_, end - begin_);
    claim_ = nullptr;
    Classify();
    return true;
  }

  const std::string& Raw() const { return raw_; }
  Kind LineKind() const { return kind_; }
  std::uint64_t Line() const { return line_; }
  bool InContacts() const { return state_ != State::Header && state_ != State::Remarks; }
  EdiClaims& Claims() { return claims_; }
  const Contact& TheContact() const { return contact_; }
  // Where a header line's value, or a contact's points, lie in Raw().
  std::pair<std::size_t, std::size_t> Value() const { return value_; }
  const ClaimLine* Claim() const { return claim_; }

 private:
  enum class State { Header, Remarks, Contacts, End };

  void Classify() {
    const std::string_view text = TrimBlanks(text_);
    if (state_ == State::End) {
      kind_ = Kind::Free;
    } else if (text.empty()) {
      kind_ = Kind::Blank;
    } else if (text.front() == '[') {
      kind_ = Kind::Section;
      Section(text);
    } else if (state_ == State::Contacts) {
      kind_ = Kind::Contact;
      ReadContact();
    } else if (state_ == State::Remarks) {
      kind_ = Kind::Free;
    } else {
      kind_ = Kind::Header;
      HeaderLine();
    }
    if (kind_ != Kind::Blank) seenAny_ = true;
  }

  // Sections are known by their first letters, so that a misspelt one is
  // still found; any other first line is taken for the header's opening,
  // and any other bracket among the remarks for a remark.
  void Section(std::string_view text) {
    if (StartsWithNoCase(text, "[END")) {
      if (state_ != State::Contacts) throw EdiError(line_, "[END] before the [QSORecords] section");
      state_ = State::End;
    } else if (state_ == State::Contacts) {
      throw EdiError(line_, "a section among the contacts, before [END]");
    } else if (StartsWithNoCase(text, "[QSO")) {
      state_ = State::Contacts;
      const auto semicolon = text.find(';');
      if (semicolon != std::string_view::npos) {
        const std::string_view count = text.substr(semicolon + 1);
        if (const auto n = WholeNumber(count.substr(0, count.find(']'))))
          claims_.declaredRecords = static_cast<std::uint64_t>(*n);
      }
    } else if (StartsWithNoCase(text, "[REM")) {
      state_ = State::Remarks;
    } else if (state_ == State::Remarks) {
      kind_ = Kind::Free;  // a remark may begin with a bracket
    } else if (seenAny_) {
      throw EdiError(line_, "an unknown section " + std::string(text));
    }
  }

  void HeaderLine() {
    const auto equals = text_.find('=');
    if (equals == std::string_view::npos) {
      // The first line opens the header, however it is spelt.
      if (!seenAny_) return;
      throw EdiError(line_, "a header line without '=' (KEY=value)");
    }
    const std::string_view key = TrimBlanks(text_.substr(0, equals));
    const std::string_view value = text_.substr(equals + 1);
    value_ = {begin_ + equals + 1, begin_ + text_.size()};
    if (EqualsNoCase(key, "PWWLO")) claims_.home = TrimBlanks(value);
    if (EqualsNoCase(key, "PBAND")) claims_.band = TrimBlanks(value);
    for (const ClaimLine& line : kClaimLines)
      if (EqualsNoCase(key, line.key)) claim_ = &line;
    if (!claim_) return;
    if (claim_->claimed)
      claims_.*(claim_->claimed) = WholeNumber(claim_->firstOfList ? FirstOf(value) : value);
    else
      claims_.odx = std::string(value);
  }

  void ReadContact() {
    std::array<std::string_view, kFields> fields{};
    std::size_t count = 0, at = 0;
    for (;;) {
      const auto semicolon = text_.find(';', at);
      const std::string_view field = text_.substr(at, semicolon - at);
      if (count < kFields) {
        fields[count] = field;
        if (count == kPoints) value_ = {begin_ + at, begin_ + at + field.size()};
      } else if (!TrimBlanks(field).empty()) {
        throw EdiError(line_, "a contact with more than 15 fields");
      }
      ++count;
      if (semicolon == std::string_view::npos) break;
      at = semicolon + 1;
    }
    if (count < kFewestFields)
      throw EdiError(line_, "a contact with " + std::to_string(count) +
                                " fields, where 15 are expected (date;time;call;...)");
    contact_ = Contact{};
    contact_.date = TrimBlanks(fields[kDate]);
    contact_.time = TrimBlanks(fields[kTime]);
    contact_.call = TrimBlanks(fields[kCall]);
    contact_.locator = TrimBlanks(fields[kLocator]);
    contact_.home = claims_.home;
    contact_.band = claims_.band;
    const std::string_view points = TrimBlanks(fields[kPoints]);
    if (!points.empty()) {
      contact_.claimedPoints = WholeNumber(points);
      if (!contact_.claimedPoints)
        throw EdiError(line_, "the points \"" + std::string(points) + "\" are not a whole number");
    }
    contact_.markedDuplicate = EqualsNoCase(TrimBlanks(fields[kDupe]), "D");
  }

  std::istream& in_;
  std::string raw_;
  std::string_view text_;
  std::size_t begin_ = 0;
  std::uint64_t line_ = 0;
  State state_ = State::Header;
  bool seenAny_ = false;
  Kind kind_ = Kind::Blank;
  const ClaimLine* claim_ = nullptr;
  std::pair<std::size_t, std::size_t> value_{};
  EdiClaims claims_;
  Contact contact_;
};

// A claimed-score value as the rule gives it: a count replaced and what
// follows it on the line kept.
std::string RewrittenClaim(std::string_view value, const ClaimLine& claim,
                           const ContestSummary& summary) {
  if (claim.computed) {
    const auto semicolon = claim.firstOfList ? value.find(';') : std::string_view::npos;
    const std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view{} : value.substr(semicolon);
    return std::to_string(claim.computed(summary)) + std::string(rest);
  }
  if (!summary.odx) return {};
  return summary.odx->call + ';' + summary.odx->locator + ';' +
         std::to_string(summary.odx->wholeKm);
}

}  // namespace

EdiError::EdiError(std::uint64_t line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}

EdiClaims ReadEdi(std::istream& in, const std::function<void(const Contact&)>& each) {
  EdiLines lines(in);
  while (lines.Next())
    if (lines.LineKind() == EdiLines::Kind::Contact) each(lines.TheContact());
  return lines.Claims();
}

EdiClaims RewriteEdi(std::istream& in, std::ostream& out, std::iostream& spool, ContestScore& score,
                     const std::function<void(const Contact&, const ScoredContact&)>& each) {
  struct HeaderLine {
    std::string raw;
    const ClaimLine* claim;
    std::pair<std::size_t, std::size_t> value;
  };
  std::vector<HeaderLine> header;
  EdiLines lines(in);
  while (lines.Next()) {
    const std::string_view raw = lines.Raw();
    if (!lines.InContacts()) {
      header.push_back({std::string(raw), lines.Claim(), lines.Value()});
    } else if (lines.LineKind() != EdiLines::Kind::Contact) {
      spool << raw;
    } else {
      const ScoredContact scored = score.Add(lines.TheContact());
      if (each) each(lines.TheContact(), scored);
      // A claim that is already right keeps its bytes (" 44", "044").
      const auto [begin, end] = lines.Value();
      if (scored.claimedPoints == scored.points)
        spool << raw;
      else
        spool << raw.substr(0, begin) << scored.points << raw.substr(end);
    }
  }
  for (const HeaderLine& line : header) {
    if (!line.claim) {
      out << line.raw;
      continue;
    }
    const auto [begin, end] = line.value;
    const std::string_view raw = line.raw;
    out << raw.substr(0, begin)
        << RewrittenClaim(raw.substr(begin, end - begin), *line.claim, score.Summary())
        << raw.substr(end);
  }
  spool.clear();
  spool.seekg(0);
  if (spool.peek() != std::char_traits<char>::eof()) out << spool.rdbuf();
  return lines.Claims();
}

}  // namespace qth::logs
