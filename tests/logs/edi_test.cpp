#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "edi_parts.h"

namespace qth::logs {
namespace {

// A log with every untidy form: a byte-order mark, a misspelt first line,
// a remark in brackets,
// no PBand line, a lowercase key and locators, empty fields, a contact of
// 11 fields, one of 16 with an empty last, a claim with blanks, one the log
// marks a duplicate, and a blank line among the contacts.
constexpr std::string_view kUntidy =
    "\xEF\xBB\xBF[REG1TEST;1\n"
    "TName=Test Contest\n"
    "PCall=OZ9TST\n"
    "pwwlo=jo55ww\n"
    "CQSOs=3;1\n"
    "CQSOP=120\n"
    "CWWLs=1;0;1\n"
    "CToSc=120\n"
    "CODXC=DL1XYZ;JO65FR;44\n"
    "[Remarks]\n"
    "[Worked] from the hill; great fun = yes\n"
    "[QSORecords;5]\n"
    "240101;1200;OZ1ABC;1;59;001;59;001;;jo65fr;44;;N;N;\n"
    "240101;1201;oz1abc;1;59;002;59;002;;JO65FR; 44 ;;;;\n"
    "\n"
    "240101;1202;DL1XYZ;1;59;003;59;003;;JO65FS;30;;;;D\n"
    "240101;1203;SM7AAA;1;59;004;59;004;;;0\n"
    "240101;1204;SM7BBB;1;59;005;59;005;;IO91WM;900;;;;;\n"
    "[END;Test]\n";

std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

struct Read {
  EdiClaims claims;
  ContestSummary summary;
  std::vector<ScoredContact> contacts;
};
Read ReadAndScore(const std::string& text) {
  std::istringstream in(text);
  ContestScore score(ContestRules().front());
  Read read;
  read.claims = ReadEdi(in, [&](const Contact& c) { read.contacts.push_back(score.Add(c)); });
  read.summary = score.Summary();
  return read;
}

std::string WithFirstLine(std::string_view text, std::string_view first) {
  return std::string(first) + std::string(text.substr(text.find('\n')));
}

TEST(Edi, AnUntidyLogIsReadAlikeWithLfAndCrLf) {
  for (const std::string& text :
       {std::string(kUntidy), WithCrLf(kUntidy), WithFirstLine(kUntidy, "REG1TEST;1"),
        WithFirstLine(kUntidy, "TName=First line lost")}) {
    const Read read = ReadAndScore(text);
    EXPECT_EQ(read.claims.home, "jo55ww");
    EXPECT_EQ(read.claims.band, "");
    EXPECT_EQ(read.claims.qsos, 3);
    EXPECT_EQ(read.claims.qsoPoints, 120);
    EXPECT_EQ(read.claims.squares, 1);
    EXPECT_EQ(read.claims.total, 120);
    EXPECT_EQ(read.claims.odx, "DL1XYZ;JO65FR;44");
    EXPECT_EQ(read.claims.declaredRecords, 5u);
    ASSERT_EQ(read.contacts.size(), 5u);
    const std::vector<ZeroReason> zero = {ZeroReason::None, ZeroReason::Duplicate,
                                          ZeroReason::MarkedDuplicate, ZeroReason::NoLocator,
                                          ZeroReason::None};
    const std::vector<std::optional<long long>> claimed = {44, 44, 30, 0, 900};
    for (std::size_t i = 0; i < zero.size(); ++i) {
      EXPECT_EQ(read.contacts[i].zero, zero[i]) << i;
      EXPECT_EQ(read.contacts[i].claimedPoints, claimed[i]) << i;
    }
    EXPECT_EQ(read.contacts[0].points, 44);
    EXPECT_EQ(read.summary.valid, 2u);
    EXPECT_EQ(read.summary.duplicates, 2u);
    EXPECT_EQ(read.summary.odx->call, "SM7BBB");
  }
}

TEST(Edi, ABrokenLogIsNamedByItsLine) {
  struct Case {
    std::string_view text;
    std::uint64_t line;
    std::string_view message;
  };
  const Case cases[] = {
      {"[REG1TEST;1]\nPWWLo=JO55WW\n[QSORecords;1]\n240101;1200;OZ1ABC;1;59\n[END;]\n", 4,
       "a contact with 5 fields"},
      {"[REG1TEST;1]\n[QSORecords;1]\n240101;1200;OZ1ABC;1;59;001;59;001;;JO65FR;4x;;;;\n", 3,
       "the points \"4x\" are not a whole number"},
      {"[QSORecords;1]\n240101;1200;OZ1ABC;1;59;001;59;001;;JO65FR;44;;;;;N\n", 2,
       "more than 15 fields"},
      {"[REG1TEST;1]\r\nPWWLo=JO55WW\r\nJust a line\r\n[QSORecords;0]\r\n", 3, "without '='"},
      {"[REG1TEST;1]\nPWWLo=JO55WW\n[Remarks]\nfine\n", 5, "without its [QSORecords]"},
      {"[REG1TEST;1]\nPWWLo=JO55WW\n[END;]\n", 3, "[END] before"},
      {"[REG1TEST;1]\nPWWLo=JO55WW\n[Other]\n[QSORecords;0]\n", 3, "unknown section [Other]"},
      {"[QSORecords;0]\n[QSORecords;0]\n[END;]\n", 2, "a section among the contacts"},
  };
  for (const Case& c : cases) {
    std::istringstream in{std::string(c.text)};
    try {
      ReadEdi(in, [](const Contact&) {});
      ADD_FAILURE() << "read: " << c.text;
    } catch (const EdiError& error) {
      EXPECT_EQ(error.line, c.line) << c.text;
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_TRUE(std::string(error.what()).starts_with("line " + std::to_string(c.line) + ": "));
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? end : end + 1 - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string Rewrite(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  std::stringstream spool;
  ContestScore score(ContestRules().front());
  RewriteEdi(in, out, spool, score);
  return out.str();
}

TEST(Edi, ARewrittenLogHasTheRulesPointsAndClaimsAndEveryOtherByte) {
  for (const std::string& text : {std::string(kUntidy), WithCrLf(kUntidy)}) {
    const std::string fixed = Rewrite(text);
    const Read read = ReadAndScore(fixed);
    EXPECT_EQ(read.summary.claimsDiffering, 0u);
    EXPECT_EQ(read.claims.qsos, read.summary.valid);
    EXPECT_EQ(read.claims.qsoPoints, read.summary.total);
    EXPECT_EQ(read.claims.total, read.summary.total);
    EXPECT_EQ(read.claims.squares, read.summary.largeSquares);
    EXPECT_EQ(read.claims.odx, "SM7BBB;IO91WM;" + std::to_string(read.summary.odx->wholeKm));
    EXPECT_EQ(Rewrite(fixed), fixed);

    const std::string eol = text.find('\r') == std::string::npos ? "\n" : "\r\n";
    const std::vector<std::string> before = Lines(text), after = Lines(fixed);
    ASSERT_EQ(before.size(), after.size());
    const std::vector<std::string> changed = {
        "CQSOs=2;1" + eol,
        "CQSOP=" + std::to_string(read.summary.total) + eol,
        "CWWLs=2;0;1" + eol,
        "CToSc=" + std::to_string(read.summary.total) + eol,
        "CODXC=" + *read.claims.odx + eol,
        "240101;1201;oz1abc;1;59;002;59;002;;JO65FR;0;;;;" + eol,
        "240101;1202;DL1XYZ;1;59;003;59;003;;JO65FS;0;;;;D" + eol,
        "240101;1204;SM7BBB;1;59;005;59;005;;IO91WM;" + std::to_string(read.summary.odx->wholeKm) +
            ";;;;;" + eol};
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i]) differing.push_back(after[i]);
    EXPECT_EQ(differing, changed);
  }
}

TEST(Edi, ARewriteOfABrokenLogWritesNothing) {
  std::istringstream in("[QSORecords;1]\n240101;1200;OZ1ABC\n");
  std::ostringstream out;
  std::stringstream spool;
  ContestScore score(ContestRules().front());
  EXPECT_THROW(RewriteEdi(in, out, spool, score), EdiError);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace qth::logs
