#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "contest.h"

namespace qth {
namespace {

struct Row {
  std::string_view call, locator, band;
  std::optional<long long> claimed;
  bool markedDuplicate;
  ZeroReason zero;
  std::uint64_t duplicateOf;
  std::string_view note;
};

// One log over two bands: a repeat is a duplicate on its own band only, in
// any case; /P is another station; a contact the log strikes out, or one
// without a locator, does not make the next one a duplicate.
const std::vector<Row> kLog = {
    {"OZ1ABC", "JO65FR", "144 MHz", 44, false, ZeroReason::None, 0, ""},
    {"oz1abc", "JO65FR", "144MHz", 44, false, ZeroReason::Duplicate, 1,
     "duplicate of record 1; claim 44 differs by +44"},
    {"OZ1ABC", "JO65FR", "432 MHz", 44, false, ZeroReason::None, 0, ""},
    {"OZ1ABC/P", "JO65FR", "144 MHz", 45, false, ZeroReason::None, 0, "claim 45 differs by +1"},
    {"DL1XYZ", "JO65FR", "144 MHz", 0, true, ZeroReason::MarkedDuplicate, 0,
     "duplicate (marked in the log)"},
    {"DL1XYZ", "JO65FR", "144 MHz", 43, false, ZeroReason::None, 0, "claim 43 differs by -1"},
    {"SM7AAA", "", "144 MHz", {}, false, ZeroReason::NoLocator, 0, "no locator"},
    {"SM7AAA", "JO65", "144 MHz", 0, false, ZeroReason::BadLocator, 0, "bad locator"},
    {"SM7AAA", "jo55ww", "144 MHz", 1, false, ZeroReason::None, 0, ""},
    {"", "JO65FR", "144 MHz", 44, false, ZeroReason::NoCall, 0, "no call; claim 44 differs by +44"},
    {"DK0ZZ", "IO91WM", "144 MHz", {}, false, ZeroReason::None, 0, ""},
};

TEST(ContestScore, DuplicatesAreCountedPerBandAndEachZeroHasItsReason) {
  ContestScore score(ContestRules().front());
  for (std::size_t i = 0; i < kLog.size(); ++i) {
    const Row& row = kLog[i];
    const ScoredContact scored = score.Add(
        {row.call, row.locator, "JO55WW", row.band, "", "", row.claimed, row.markedDuplicate});
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(scored.record, i + 1);
    EXPECT_EQ(scored.zero, row.zero);
    EXPECT_EQ(scored.duplicateOf, row.duplicateOf);
    EXPECT_EQ(ContactNote(scored), row.note);
    if (row.zero != ZeroReason::None) {
      EXPECT_EQ(scored.points, 0);
    }
  }
  const ContestSummary& summary = score.Summary();
  EXPECT_EQ(summary.contacts, kLog.size());
  EXPECT_EQ(summary.valid, 6u);
  EXPECT_EQ(summary.duplicates, 2u);
  EXPECT_EQ(summary.claimed, 9u);
  EXPECT_EQ(summary.claimsDiffering, 4u);
  ASSERT_TRUE(summary.odx);
  EXPECT_EQ(summary.odx->call, "DK0ZZ");
  EXPECT_EQ(summary.odx->locator, "IO91WM");
  EXPECT_EQ(summary.odx->record, 11u);
  EXPECT_EQ(summary.total, 4 * 44 + 1 + summary.odx->wholeKm);
  EXPECT_EQ(summary.claimedTotal, 44 + 44 + 44 + 45 + 0 + 43 + 0 + 1 + 44);
  EXPECT_EQ(summary.largeSquares, 3u);  // JO65, JO55, IO91
}

TEST(ContestScore, AHomeWithoutAValidLocatorScoresNothing) {
  ContestScore score(ContestRules().front());
  for (std::string_view home : {"", "JO55", "XX99ZZ"}) {
    const ScoredContact scored = score.Add({"OZ1ABC", "JO65FR", home, "2m", "", "", 44});
    EXPECT_EQ(scored.zero, ZeroReason::BadHome) << home;
    EXPECT_FALSE(scored.km) << home;
    EXPECT_EQ(ContactNote(scored), "bad home locator; claim 44 differs by +44");
  }
  EXPECT_EQ(score.Summary().valid, 0u);
  EXPECT_FALSE(score.Summary().odx);
}

}  // namespace
}  // namespace qth
