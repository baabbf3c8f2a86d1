#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geodesy.h"

namespace qth {
namespace {

// Latitude comes first, both in arc seconds, with south and west negative: Melbourne's -136080 is
// 37 degrees 48 minutes south.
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
};

TEST(PositionToLocator, Cases) {
  for (const auto& c : kLocatorCases) EXPECT_EQ(PositionToLocator(c.position), c.locator) << c.name;
}

// Each character is held to the range for its place. Any even length up to ten passes, even none,
// so callers check the length themselves.
bool InLocatorAlphabet(const std::string& locator) {
  const std::string lowest = "AA00AA00AA", highest = "RR99XX99XX";
  if (locator.size() % 2 != 0 || locator.size() > lowest.size()) return false;
  for (std::size_t i = 0; i < locator.size(); ++i)
    if (locator[i] < lowest[i] || locator[i] > highest[i]) return false;
  return true;
}

TEST(PositionToLocator, EveryPositionTheFormDeliversHasAValidLocator) {
  // The steps are no multiple of a cell, so the samples fall at changing places within the cells.
  // The longitudes run to 180 degrees 59 minutes 59.99 seconds, past the half turn on both sides.
  for (double lat = -323940; lat <= 323940; lat += 10799.5)
    for (double lon = -651599.99; lon <= 651599.99; lon += 1299.7) {
      const std::string locator = PositionToLocator({lat, lon});
      EXPECT_EQ(locator.size(), 6u);
      EXPECT_TRUE(InLocatorAlphabet(locator)) << lat << ", " << lon << ": " << locator;
      const std::string longest = PositionToLocator({lat, lon}, 10);
      // A longer locator only refines the shorter one, so its first six characters must not
      // change.
      EXPECT_EQ(longest.substr(0, 6), locator);
      EXPECT_TRUE(InLocatorAlphabet(longest)) << lat << ", " << lon << ": " << longest;
    }
}

struct CentreCase {
  const char* locator;
  DmsParts lat, lon;
  Position position;
};

// A centre is half a cell from the corner: JJ00AA spans 150 by 300 seconds, giving 75 and 150.
// Small letters must give the same result as capitals.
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
    // Exact comparison works because even the finest half cell, 0.3125, is a binary fraction.
    EXPECT_EQ(station.position, c.position) << c.locator;
  }
}

TEST(LocatorToPosition, EveryCentreLiesInTheCellItCameFrom) {
  for (const char* locator : {"AA00AA", "RR99XX", "II99XX", "JJ00AA", "IJ90XA", "JI09AX", "QF22ME",
                              "FN20XR", "BL11BH", "PM95TQ", "RJ90XA", "AR09AX"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(locator).position), locator);
  // Only four characters are compared, because the default result has six: the centre of JJ00
  // comes back as JJ00MM.
  for (const char* square : {"AA00", "RR99", "JJ00", "II99", "QF22", "FN20"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(square).position).substr(0, 4), square);
  for (const char* fine : {"AA00AA00", "RR99XX99", "QF22LE48", "AA00AA00AA", "RR99XX99XX",
                           "QF22LE48CK", "IJ99XA90XA", "EM97WC84QJ"})
    EXPECT_EQ(PositionToLocator(LocatorToPosition(fine).position, 10).substr(0, std::strlen(fine)),
              fine);
}

}  // namespace
}  // namespace qth
