#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "stations.h"

namespace qth {
namespace {

// The point two or four squares share, in degrees; the order and the case
// of the squares change nothing.
TEST(SharedGridPoint, EdgeMiddleOrCorner) {
  struct Case {
    const char* squares;
    double lat, lon;
  };
  const Case cases[] = {
      {"FN31,FN41", 41.5, -72},          // the meridian between them
      {"fn41, FN31", 41.5, -72},         // either order, blanks, any case
      {"FN31,FN32", 42, -73},            // the parallel between them
      {"FN20,FN31,FN21,FN30", 41, -74},  // the corner of four
      {"FN31PR,FN31QR", 41.729166666666667, -72.666666666666667},
      {"RR93,AR03", 83.5, 180},       // across the date line
      {"JJ00,JI09,IJ90,II99", 0, 0},  // the equator on the prime meridian
  };
  for (const Case& c : cases) {
    const GridPoint point = SharedGridPoint(c.squares);
    EXPECT_NEAR(point.position.lat / 3600, c.lat, 1e-9) << c.squares;
    EXPECT_NEAR(std::abs(point.position.lon / 3600), std::abs(c.lon), 1e-9) << c.squares;
    EXPECT_TRUE(point.box.Holds(point.position)) << c.squares;
  }
}

TEST(SharedGridPoint, SquaresThatShareNoEdgeOrCornerAreNamed) {
  struct Case {
    const char* squares;
    const char* message;
  };
  const Case cases[] = {
      {"FN31,FN51", "\"FN31,FN51\": the two squares share no edge"},
      {"FN31,FN42", "\"FN31,FN42\": the two squares share no edge"},  // a corner alone
      {"FN31,FN31", "\"FN31,FN31\": the two squares share no edge"},
      {"FN20,FN31,FN21,FN41", "\"FN20,FN31,FN21,FN41\": the four squares share no corner"},
      {"FN31", "\"FN31\": a station on a grid line or corner gives two or four squares"},
      {"FN31,FN41,FN51",
       "\"FN31,FN41,FN51\": a station on a grid line or corner gives two or "
       "four squares"},
      {"FN31,FN41PR", "\"FN31,FN41PR\": the squares are of 4 or 6 characters, all of one length"},
      {"FN31PR55,FN31PR65",
       "\"FN31PR55,FN31PR65\": the squares are of 4 or 6 characters, all of one length"},
  };
  for (const Case& c : cases) {
    try {
      SharedGridPoint(c.squares);
      ADD_FAILURE() << c.squares;
    } catch (const StationError& error) {
      EXPECT_EQ(error.message, c.message);
    }
  }
  EXPECT_THROW(SharedGridPoint("FN31,ZZ99"), StationError);
}

// A square holds the points on its edges; one across the date line holds
// both sides of it.
TEST(LocatorBox, HoldsItsOwnPointsAndNoOthers) {
  const GridBox fn31 = LocatorBox("FN31");
  EXPECT_TRUE(fn31.Holds({41.5 * 3600, -72.5 * 3600}));
  EXPECT_TRUE(fn31.Holds({41 * 3600, -74 * 3600}));  // its corner
  EXPECT_TRUE(fn31.Holds({42 * 3600, -72 * 3600}));
  EXPECT_FALSE(fn31.Holds({40.99 * 3600, -72.5 * 3600}));
  EXPECT_FALSE(fn31.Holds({41.5 * 3600, -71.99 * 3600}));
  EXPECT_FALSE(fn31.Holds({-41.5 * 3600, 107.5 * 3600}));
  const GridBox across = SharedGridPoint("RR93,AR03").box;
  EXPECT_TRUE(across.Holds({83.5 * 3600, 179.5 * 3600}));
  EXPECT_TRUE(across.Holds({83.5 * 3600, -179.5 * 3600}));
  EXPECT_FALSE(across.Holds({83.5 * 3600, 177.5 * 3600}));
  EXPECT_TRUE(IsFieldLocator("fn"));
  EXPECT_FALSE(IsFieldLocator("FS"));
  EXPECT_FALSE(IsFieldLocator("F1"));
}

// A cell's middle is the centre of its locator, to the bit: every field
// and square, the subsquares of three squares in every field, and the
// extended squares and subsquares of cells at the grid's corners and
// middle.
TEST(LocatorBox, CentreIsTheLocatorsCentre) {
  const auto expectSame = [](const std::string& locator) {
    const Position centre = LocatorBox(locator).Centre();
    const Position expected = LocatorToPosition(locator).position;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(centre.lat), std::bit_cast<std::uint64_t>(expected.lat))
        << locator;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(centre.lon), std::bit_cast<std::uint64_t>(expected.lon))
        << locator;
  };
  std::string locator(10, ' ');
  for (char lon = 'A'; lon <= 'R'; ++lon)
    for (char lat = 'A'; lat <= 'R'; ++lat) {
      locator[0] = lon;
      locator[1] = lat;
      for (char x = '0'; x <= '9'; ++x)
        for (char y = '0'; y <= '9'; ++y) {
          locator[2] = x;
          locator[3] = y;
          expectSame(locator.substr(0, 4));
          if (!((x == '0' && y == '0') || (x == '9' && y == '9') || (x == '4' && y == '5')))
            continue;
          for (char sx = 'A'; sx <= 'X'; ++sx)
            for (char sy = 'A'; sy <= 'X'; ++sy) {
              locator[4] = sx;
              locator[5] = sy;
              expectSame(locator.substr(0, 6));
            }
        }
    }
  for (const char* cell : {"AA00AA", "RR99XX", "JJ00AA", "II99XX", "QF22LE"}) {
    locator.replace(0, 6, cell);
    for (char x = '0'; x <= '9'; ++x)
      for (char y = '0'; y <= '9'; ++y) {
        locator[6] = x;
        locator[7] = y;
        expectSame(locator.substr(0, 8));
        for (char sx = 'A'; sx <= 'X'; ++sx)
          for (char sy = 'A'; sy <= 'X'; ++sy) {
            locator[8] = sx;
            locator[9] = sy;
            expectSame(locator);
          }
      }
  }
}

}  // namespace
}  // namespace qth
