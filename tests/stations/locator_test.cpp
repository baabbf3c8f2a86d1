#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stations.h"

namespace qth {
namespace {

struct LocatorCase {
  const char* name;
  Position position;
  const char* locator;
};

const LocatorCase kLocatorCases[] = {
    {"equator on the prime meridian", {0, 0}, "JJ00AA"},
    {"Melbourne", {-136080, 521880}, "QF22LE"},
    {"180 east on the equator", {0, 648000}, "RJ90XA"},
    {"180 east near the pole", {323940, 648000}, "RR99XX"},
    {"180 west on the equator", {0, -648000}, "AJ00AA"},
    {"half a second west", {0, -0.5}, "IJ90XA"},
    {"90 north", {324000, 0}, "JR09AX"},
    {"on a field corner", {36000, 72000}, "KK00AA"},
    {"on a square corner", {3600, 7200}, "JJ11AA"},
    {"on a subsquare corner", {150, 300}, "JJ00BB"},
    {"a hundredth short of a subsquare corner", {149.99, 299.99}, "JJ00AA"},
    {"a hundredth short of a square corner", {3599.99, 7199.99}, "JJ00XX"},
    {"half a degree past 180 east", {0, 649800}, "AJ00GA"},
    {"half a degree past 180 west", {0, -649800}, "RJ90SA"},
    {"farthest east the form allows", {0, 651599.99}, "AJ00LA"},
    {"farthest west the form allows", {0, -651599.99}, "RJ90MA"},
    // A whole turn east of it rounds onto 180 east, whose last cell it is.
    {"one double past 180 west", {0, std::nextafter(-648000.0, -1e9)}, "RJ90XA"},
};

TEST(PositionToLocator, Cases) {
  for (const auto& c : kLocatorCases) EXPECT_EQ(PositionToLocator(c.position), c.locator) << c.name;
}

bool InLocatorAlphabet(const std::string& locator) {
  const std::string lowest = "AA00AA00AA", highest = "RR99XX99XX";
  if (locator.size() % 2 != 0 || locator.size() > lowest.size()) return false;
  for (std::size_t i = 0; i < locator.size(); ++i)
    if (locator[i] < lowest[i] || locator[i] > highest[i]) return false;
  return true;
}

TEST(PositionToLocator, EveryPositionTheFormDeliversHasAValidLocator) {
  for (double lat = -323940; lat <= 323940; lat += 10799.5)
    for (double lon = -651599.99; lon <= 651599.99; lon += 1299.7) {
      const std::string locator = PositionToLocator({lat, lon});
      EXPECT_EQ(locator.size(), 6u);
      EXPECT_TRUE(InLocatorAlphabet(locator)) << lat << ", " << lon << ": " << locator;
      const std::string longest = PositionToLocator({lat, lon}, 10);
      EXPECT_EQ(longest.substr(0, 6), locator);
      EXPECT_TRUE(InLocatorAlphabet(longest)) << lat << ", " << lon << ": " << longest;
    }
}

// The locator level by level, each quotient formed in extended precision
// and truncated: the yardstick that the count of whole finest cells is held
// to.
std::string ExtendedQuotientLocator(const Position& position, int length) {
  ArcSeconds lon = position.lon;
  if (lon > 648000) lon = static_cast<double>(static_cast<long double>(lon) - 1296000);
  if (lon < -648000) lon = static_cast<double>(static_cast<long double>(lon) + 1296000);
  double x = static_cast<double>(static_cast<long double>(lon) + 648000);
  if (x >= 1296000) x -= 1;
  double y = static_cast<double>(static_cast<long double>(position.lat) + 324000);
  if (position.lat == 324000) y -= 1;
  const auto digit = [](double& offset, double step, bool last) {
    const long double quotient = static_cast<long double>(offset) / step;
    const float d = static_cast<float>(last ? std::floor(quotient) : std::trunc(quotient));
    if (!last) offset -= d * step;
    return d;
  };
  std::string locator;
  const auto levels = static_cast<std::size_t>(length / 2);
  for (std::size_t i = 0; i < levels; ++i) {
    const LocatorLevel& level = LocatorLevels[i];
    locator +=
        static_cast<char>(level.base + static_cast<int>(digit(x, level.lonStep, i + 1 == levels)));
    locator +=
        static_cast<char>(level.base + static_cast<int>(digit(y, level.latStep, i + 1 == levels)));
  }
  return locator;
}

// Every cell edge of every level along one axis, with the doubles and the
// hundred-millionths of a second just either side of it.
std::vector<double> EdgesAndNeighbours(double halfRange, ArcSeconds LocatorLevel::*step,
                                       std::mt19937_64& rng, int perLevel) {
  std::vector<double> values;
  for (const LocatorLevel& level : LocatorLevels) {
    const auto cells = static_cast<long>(2 * halfRange / (level.*step));
    std::uniform_int_distribution<long> cell(0, cells);
    for (int i = 0; i < perLevel; ++i) {
      const double edge = -halfRange + static_cast<double>(cell(rng)) * (level.*step);
      for (double value :
           {edge, std::nextafter(edge, -1e9), std::nextafter(edge, 1e9), edge - 1e-8, edge + 1e-8})
        values.push_back(value);
    }
  }
  return values;
}

TEST(PositionToLocator, WholeFinestCellsGiveTheLettersOfLevelByLevelQuotients) {
  std::mt19937_64 rng(20260919);
  std::vector<Position> positions;
  const std::vector<double> lats = EdgesAndNeighbours(324000, &LocatorLevel::latStep, rng, 400);
  const std::vector<double> lons = EdgesAndNeighbours(648000, &LocatorLevel::lonStep, rng, 400);
  std::uniform_real_distribution<double> anyLat(-324000, 324000), anyLon(-651599.99, 651599.99);
  for (std::size_t i = 0; i < lats.size(); ++i) {
    positions.push_back({lats[i], anyLon(rng)});
    positions.push_back({anyLat(rng), lons[i % lons.size()]});
    positions.push_back({lats[i], lons[(i * 7) % lons.size()]});
  }
  for (int i = 0; i < 100000; ++i) positions.push_back({anyLat(rng), anyLon(rng)});
  // Past the poles the offsets are negative or beyond the grid, where the
  // extended route still decides.
  for (double lat : {-324000.5, -400000.0, -647999.0, 324000.5, 400000.0})
    positions.push_back({lat, 1234.5});
  for (const Position& position : positions)
    for (int length : {4, 6, 8, 10})
      ASSERT_EQ(PositionToLocator(position, length), ExtendedQuotientLocator(position, length))
          << position.lat << ", " << position.lon << " at " << length;
}

struct CentreCase {
  const char* locator;
  DmsParts lat, lon;
  Position position;
};

const CentreCase kCentreCases[] = {
    {"JJ00", {0, 30, 0, 'N'}, {1, 0, 0, 'E'}, {1800, 3600}},
    {"JJ00AA", {0, 1, 15, 'N'}, {0, 2, 30, 'E'}, {75, 150}},
    {"II99XX", {0, 1, 15, 'S'}, {0, 2, 30, 'W'}, {-75, -150}},
    {"RR99XX", {89, 58, 45, 'N'}, {179, 57, 30, 'E'}, {323925, 647850}},
    {"AA00AA", {89, 58, 45, 'S'}, {179, 57, 30, 'W'}, {-323925, -647850}},
    {"AA00", {89, 30, 0, 'S'}, {179, 0, 0, 'W'}, {-322200, -644400}},
    {"QF22ME", {37, 48, 45, 'S'}, {145, 2, 30, 'E'}, {-136125, 522150}},
    {"qf22me", {37, 48, 45, 'S'}, {145, 2, 30, 'E'}, {-136125, 522150}},
    {"Io91wM", {51, 31, 15, 'N'}, {0, 7, 30, 'W'}, {185475, -450}},
    {"jj00", {0, 30, 0, 'N'}, {1, 0, 0, 'E'}, {1800, 3600}},
    {"JJ00AA00", {0, 0, 7.5, 'N'}, {0, 0, 15, 'E'}, {7.5, 15}},
    {"JJ00AA00AA", {0, 0, 0.3125, 'N'}, {0, 0, 0.625, 'E'}, {0.3125, 0.625}},
    {"II99XX99XX", {0, 0, 0.3125, 'S'}, {0, 0, 0.625, 'W'}, {-0.3125, -0.625}},
    {"RR99XX99XX", {89, 59, 59.6875, 'N'}, {179, 59, 59.375, 'E'}, {323999.6875, 647999.375}},
    {"qf22le48ck", {37, 47, 53.4375, 'S'}, {144, 57, 3.125, 'E'}, {-136073.4375, 521823.125}},
};

TEST(LocatorToPosition, Centres) {
  for (const auto& c : kCentreCases) {
    const Station station = LocatorToPosition(c.locator);
    EXPECT_EQ(station.lat, c.lat) << c.locator;
    EXPECT_EQ(station.lon, c.lon) << c.locator;
    EXPECT_EQ(station.position, c.position) << c.locator;
  }
}

TEST(LocatorToPosition, EveryCentreLiesInTheCellItCameFrom) {
  for (const char* locator : {"AA00AA", "RR99XX", "II99XX", "JJ00AA", "IJ90XA", "JI09AX", "QF22ME",
                              "FN20XR", "BL11BH", "PM95TQ", "RJ90XA", "AR09AX"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(locator).position), locator);
  for (const char* square : {"AA00", "RR99", "JJ00", "II99", "QF22", "FN20"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(square).position).substr(0, 4), square);
  for (const char* fine : {"AA00AA00", "RR99XX99", "QF22LE48", "AA00AA00AA", "RR99XX99XX",
                           "QF22LE48CK", "IJ99XA90XA", "EM97WC84QJ"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(fine).position, 10).substr(0, std::strlen(fine)),
              fine);
}

}  // namespace
}  // namespace qth
