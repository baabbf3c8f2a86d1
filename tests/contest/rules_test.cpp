#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "contest.h"
#include "contest_parts.h"
#include "whole_path.h"

namespace qth {
namespace {

const ContestRule& Rule(std::string_view name) {
  const ContestRule* rule = FindContestRule(name);
  if (!rule) throw std::runtime_error("no rule " + std::string(name));
  return *rule;
}

TEST(ContestRules, TheTableNamesEachRuleOnceWithItsDefinitionAndTheDefaultFirst) {
  std::set<std::string_view> names;
  for (const ContestRule& rule : ContestRules()) {
    EXPECT_TRUE(names.insert(rule.name).second) << rule.name;
    EXPECT_EQ(FindContestRule(rule.name), &rule);
    EXPECT_FALSE(rule.definition.empty()) << rule.name;
    // Every rule scores the same square (no distance) as 1.
    const auto centre = SquareCentre("JO55WW");
    EXPECT_EQ(WholeKm(rule.rounding, RuleKm(rule, *centre, *centre)), 1) << rule.name;
  }
  EXPECT_EQ(ContestRules().front().name, "iaru-r1");
  EXPECT_EQ(FindContestRule("IARU-R1"), nullptr);
}

TEST(ContestRules, ThePublishedWorkedExampleIs43Point17KmAnd44Points) {
  ContestScore score(Rule("iaru-r1"));
  const ScoredContact scored = score.Add({"OZ1ABC", "JO65FR", "JO55WW", "144 MHz", "", "", {}});
  ASSERT_TRUE(scored.km);
  EXPECT_NEAR(*scored.km, 43.17, 0.005);
  EXPECT_EQ(scored.points, 44);
}

TEST(ContestRules, TheEllipseRuleCountsThePathCommandsShortPath) {
  const Position home = *SquareCentre("JO55WW"), dx = *SquareCentre("IO91WM");
  const float path = ComputePathResult(home, dx).shortPath;
  EXPECT_EQ(RuleKm(Rule("ellipse"), home, dx), path);
  EXPECT_EQ(WholeKm(Rounding::FloorPlusOne, path), std::floor(path) + 1);
  // Over 900 km the two earths part by kilometres.
  EXPECT_GT(std::fabs(RuleKm(Rule("iaru-r1"), home, dx) - path), 1.0);
}

TEST(ContestRules, ANewRuleIsOneRowWithItsRoundingAndBandFactors) {
  static constexpr BandFactor kFactors[] = {{"432 MHz", 2}, {"1,3 GHz", 3}};
  const ContestRule nearest{"nearest", Measure::Sphere, 111.2, Rounding::NearestKm, kFactors, true,
                            true,      "test"};
  ContestScore score(nearest);
  struct Case {
    std::string_view band;
    long long points;
  };
  for (const Case& c : {Case{"144 MHz", 43}, Case{"432mhz", 86}, Case{"1,3 ghz", 129}}) {
    const ScoredContact scored = score.Add({"OZ1ABC", "JO65FR", "JO55WW", c.band, "", "", {}});
    EXPECT_EQ(scored.wholeKm, 43) << c.band;
    EXPECT_EQ(scored.points, c.points) << c.band;
  }
  EXPECT_EQ(WholeKm(Rounding::NearestKm, 2.5), 3);
  EXPECT_EQ(WholeKm(Rounding::NearestKm, 2.4999), 2);
}

TEST(ContestRules, SquareCentresAreTakenFrom6CharactersInAnyCase) {
  struct Case {
    std::string_view locator;
    bool valid;
  };
  for (const Case& c :
       {Case{"JO65FR", true}, Case{"jo65fr", true}, Case{" JO65fr ", true}, Case{"JO65FR12", true},
        Case{"JO65FR12ab", true}, Case{"JO65", false}, Case{"JO65F", false}, Case{"SO65FR", false},
        Case{"JO65FY", false}, Case{"JO6AFR", false}, Case{"JO65FR1", false},
        Case{"JO65FR1Z", false}, Case{"", false}}) {
    const auto centre = SquareCentre(c.locator);
    EXPECT_EQ(centre.has_value(), c.valid) << c.locator;
    if (centre) {
      EXPECT_EQ(*centre, *SquareCentre("JO65FR")) << c.locator;
    }
  }
}

// The central angle by another formula, the chord between the two points
// in space, in extended precision: the test's own yardstick.
long double ChordKm(const Position& a, const Position& b) {
  const long double perSecond = std::numbers::pi_v<long double> / 648000;
  const auto point = [&](const Position& p) {
    const long double lat = p.lat * perSecond, lon = p.lon * perSecond;
    return std::array<long double, 3>{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                      std::sin(lat)};
  };
  const auto u = point(a), v = point(b);
  const long double chord = std::hypot(u[0] - v[0], u[1] - v[1], u[2] - v[2]);
  return 111.2L * (2 * std::asin(chord / 2) * 180 / std::numbers::pi_v<long double>);
}

struct NearWhole {
  std::string home, dx;
  long double km;     // the yardstick's
  long double below;  // how far below the next whole km (negative: above the last)
};

// Every square of the nine fields around a few homes, and the pairs whose
// distance falls nearest a whole kilometre from below and from above.
std::vector<NearWhole> NearestWholeKm() {
  std::vector<NearWhole> below, above;
  for (const std::string home : {"JO55WW", "KN17AA", "IO91WM", "FN31PR"}) {
    const Position from = *SquareCentre(home);
    for (int f1 = -1; f1 <= 1; ++f1)
      for (int f2 = -1; f2 <= 1; ++f2)
        for (int s = 0; s < 100 * 24 * 24; ++s) {
          std::string dx = home;
          dx[0] = static_cast<char>(dx[0] + f1);
          dx[1] = static_cast<char>(dx[1] + f2);
          dx[2] = static_cast<char>('0' + s / 10 % 10);
          dx[3] = static_cast<char>('0' + s % 10);
          dx[4] = static_cast<char>('A' + s / 100 / 24);
          dx[5] = static_cast<char>('A' + s / 100 % 24);
          // A meridian's whole kilometres are exact: the next test's.
          if (dx[0] == home[0] && dx[2] == home[2] && dx[4] == home[4]) continue;
          const long double km = ChordKm(from, *SquareCentre(dx));
          const long double fraction = km - std::floor(km);
          if (fraction > 1 - 1e-4L) below.push_back({home, dx, km, 1 - fraction});
          if (fraction < 1e-4L && km > 1) above.push_back({home, dx, km, -fraction});
        }
  }
  const auto closest = [](const NearWhole& a, const NearWhole& b) {
    return std::fabs(a.below) < std::fabs(b.below);
  };
  std::sort(below.begin(), below.end(), closest);
  std::sort(above.begin(), above.end(), closest);
  below.resize(std::min<std::size_t>(below.size(), 8));
  above.resize(std::min<std::size_t>(above.size(), 8));
  below.insert(below.end(), above.begin(), above.end());
  return below;
}

TEST(ContestRules, KilometresJustBelowAndAboveAWholeNumberScoreAsTheYardstickSays) {
  const std::vector<NearWhole> cases = NearestWholeKm();
  ASSERT_GE(cases.size(), 12u);
  for (const NearWhole& c : cases) {
    const double km = RuleKm(Rule("iaru-r1"), *SquareCentre(c.home), *SquareCentre(c.dx));
    SCOPED_TRACE(c.home + " " + c.dx + " " + std::to_string(static_cast<double>(c.km)));
    // Within a micrometre of it, and so on the yardstick's side of the whole
    // number, which the closest of these pairs miss by far more.
    EXPECT_NEAR(km, static_cast<double>(c.km), 1e-9);
    EXPECT_GT(std::fabs(c.below), 1e-10L);
    EXPECT_EQ(WholeKm(Rounding::FloorPlusOne, km), static_cast<long long>(std::floor(c.km)) + 1);
  }
}

TEST(ContestRules, AWholeKilometreAlongAMeridianIsExactAndScoresOneMore) {
  // Along a meridian, or over the pole, every 1.25 degrees is 139 km
  // exactly: the km are 1112 tenths of a km a degree times the seconds of
  // arc between, over 36000.
  struct Case {
    std::string_view home, dx;
    long long seconds;  // of arc between them
  };
  for (const Case& c : {Case{"FN31PR", "FN32PX", 4500}, Case{"FN31PR", "FM35PL", 22500},
                        Case{"JO55WW", "JP50WW", 18000}, Case{"KN17AA", "KO14AM", 27000},
                        Case{"JO55WW", "AR56WN", 135000}}) {
    ASSERT_EQ(1112 * c.seconds % 36000, 0) << c.dx;
    const long long km = 1112 * c.seconds / 36000;
    const double rule = RuleKm(ContestRules().front(), *SquareCentre(c.home), *SquareCentre(c.dx));
    EXPECT_EQ(rule, static_cast<double>(km)) << c.dx;
    EXPECT_EQ(WholeKm(Rounding::FloorPlusOne, rule), km + 1) << c.dx;
  }
}

}  // namespace
}  // namespace qth
