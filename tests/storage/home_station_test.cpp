/*
 * Checks that HomeStationPosition turns degrees, minutes and seconds into signed seconds of arc,
 * with south and west negative.
 */
#include <gtest/gtest.h>

#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

TEST(HomeStationPosition, ScalesTheSinglePrecisionParts) {
  struct Case {
    const char* name;
    float degrees, minutes, seconds;
    const char *ns, *ew;
    Position expected;
  };
  // 37.5 degrees times 3600 is 135000. 0.1f is slightly more than 0.1, and the expected
  // 360.00000536441803 shows that this error is carried along, not rounded off.
  const Case cases[] = {
      {"degrees with a point", 37.5f, 0, 0, "N", "E", {135000, 135000}},
      {"south and west", 12, 0, 0, "S", "W", {-43200, -43200}},
      {"the part keeps its float error",
       0.1f,
       0,
       0,
       "N",
       "W",
       {360.00000536441803, -360.00000536441803}},
      {"seconds of 59.99", 0, 59, 59.99f, "S", "E", {-3599.9900016784668, 3599.9900016784668}},
      {"lower case is no hemisphere letter", 1, 0, 0, "s", "w", {3600, 3600}},
  };
  for (const auto& c : cases) {
    HomeStation home;
    home.LatDegrees = home.LonDegrees = c.degrees;
    home.LatMinutes = home.LonMinutes = c.minutes;
    home.LatSeconds = home.LonSeconds = c.seconds;
    home.LatHemisphere = c.ns;
    home.LonHemisphere = c.ew;
    EXPECT_EQ(HomeStationPosition(home), c.expected) << c.name;
  }
  // 37*3600 + 48*60 + 30 is 136110, negated for S; 144*3600 + 58*60 is 521880.
  EXPECT_EQ(HomeStationPosition(Melbourne()), (Position{-136110, 521880}));
}

}  // namespace
}  // namespace qth
