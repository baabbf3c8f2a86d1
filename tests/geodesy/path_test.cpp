#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fast_path.h"
#include "geodesy.h"
#include "whole_path.h"

namespace qth {
namespace {

// Distances as the screen prints them, to one decimal.
std::string Tenths(float km) {
  // The largest distances here, such as 40074.2, need seven characters and a terminator. A longer
  // text would be cut by snprintf, not written past the end.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", km);
  return text;
}

// Positions are latitude then longitude in arc seconds, with south and west negative: 51.5 degrees
// north is 51.5 * 3600 = 185400.
struct PathCase {
  const char* name;
  Position home, dx;
  // Null when a case is about the bearing alone. Only this pointer is tested, so longKm must be
  // set whenever this one is.
  const char* shortKm;
  const char* longKm;
  // Whole degrees, compared exactly. A second west at 80 north lies a tiny fraction short of a
  // full turn and must give 359, where rounding to nearest would give 360.
  float bearing;
};

// The first two rows are also picked by index for the check of the faster evaluation, so new rows
// belong after them.
const PathCase kPathCases[] = {
    {"London to New York", {185400, 0}, {146520, -266400}, "5594.5", "34437.5", 288},
    {"Melbourne to London", {-136080, 521880}, {185400, 0}, "16888.5", "23159.9", 310},
    {"45 degrees along the equator", {0, 0}, {0, 162000}, "5009.3", "35064.9", 90},
    {"100 degrees along the equator", {0, 0}, {0, 360000}, "11131.7", "28942.5", 90},
    {"up the meridian almost to the pole", {0, 0}, {323940, 0}, "9999.4", "30074.8", 0},
    {"due south", {0, 0}, {-36000, 0}, "1105.6", "38968.6", 180},
    {"due west on the equator", {0, 0}, {0, -324000}, "10018.5", "30055.7", 269},
    {"a hundredth of a second west at 80 north", {0, 0}, {288000, -0.01}, nullptr, nullptr, 0},
    {"a second west at 80 north", {0, 0}, {288000, -1}, nullptr, nullptr, 359},
    {"a hundredth of a second west at 10 north", {0, 0}, {36000, -0.01}, nullptr, nullptr, 359},
    // A few centimetres apart the central angle rounds to nothing, yet the
    // latitudes differ.
    {"a thousandth of a second north", {185400, 0}, {185400.001, 0}, "0.0", "40032.0", 0},
    {"a thousandth of a second south", {185400.001, 0}, {185400, 0}, "0.0", "40032.0", 180},
    {"a thousandth of a second east", {185400, 0}, {185400, 0.001}, "0.0", "40032.0", 90},
    {"a thousandth of a second off the equator", {0, 0}, {0.001, 0}, "0.0", "40074.2", 0},
    {"one place", {185400, 0}, {185400, 0}, "0.0", "40032.0", 90},
};

TEST(ComputePathResult, AsTheScreenShowsThem) {
  for (const auto& c : kPathCases) {
    const PathResult result = ComputePathResult(c.home, c.dx);
    if (c.shortKm) {
      EXPECT_EQ(Tenths(result.shortPath), c.shortKm) << c.name;
      EXPECT_EQ(Tenths(result.longPath), c.longKm) << c.name;
    }
    EXPECT_EQ(result.bearing, c.bearing) << c.name;
  }
}

// Every table case bit for bit as the extended evaluation gives it; the two
// most ordinary ones from the faster evaluation itself, not its fallback.
TEST(ComputePathResult, AsTheExtendedEvaluationGivesThem) {
  // Comparing the bits is stricter than comparing floats, which would let 0.0 pass for -0.0.
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  for (const auto& c : kPathCases) {
    const PathResult fast = ComputePathResult(c.home, c.dx);
    const PathResult reference = ExtendedPathResult(c.home, c.dx);
    EXPECT_EQ(bits(fast.shortPath), bits(reference.shortPath)) << c.name;
    EXPECT_EQ(bits(fast.longPath), bits(reference.longPath)) << c.name;
    EXPECT_EQ(bits(fast.bearing), bits(reference.bearing)) << c.name;
  }
  for (const auto& c : {kPathCases[0], kPathCases[1]}) {
    const auto home = FastBeginPathResult(c.home);
    // ASSERT, not EXPECT, because the next line dereferences home.
    ASSERT_TRUE(home) << c.name;
    EXPECT_TRUE(FastFinishPathResult(*home, c.dx)) << c.name;
  }
}

TEST(ComputePathResult, HalvesGiveTheSameAsTheWhole) {
  const Position home{-136080, 521880};
  const PathStart first = BeginPathResult(home);
  EXPECT_EQ(first.latRadians, ArcSecondsToRadians(home.lat));
  EXPECT_EQ(first.lonRadians, ArcSecondsToRadians(home.lon));
  EXPECT_EQ(first.circuitLength, CircuitLength(home));
  for (const Position dx : {Position{185400, 0}, Position{-36000, 1}, Position{288000, -0.01}}) {
    const PathResult whole = ComputePathResult(home, dx);
    const PathResult halves = FinishPathResult(first, dx);
    EXPECT_EQ(halves.shortPath, whole.shortPath);
    EXPECT_EQ(halves.longPath, whole.longPath);
    EXPECT_EQ(halves.bearing, whole.bearing);
  }
}

// On the equator the ellipse is a circle of radius 6378 km, and 2 * pi * 6378 gives 40074.2. Away
// from the equator it gets shorter, down to 40032.0 at 51.5 degrees.
TEST(CircuitLength, WholeEllipseThroughHome) {
  EXPECT_EQ(Tenths(CircuitLength({0, 0})), "40074.2");
  EXPECT_EQ(Tenths(CircuitLength({185400, 0})), "40032.0");
  EXPECT_EQ(Tenths(CircuitLength({-136080, 521880})), "40048.4");
  // The run to the antipode is the most sensitive of all: evaluated in plain
  // double precision these two come out 0.2 km off, one each way.
  EXPECT_EQ(Tenths(CircuitLength({-122989, -227465})), "40052.6");
  EXPECT_EQ(Tenths(CircuitLength({-20245, -457007})), "40073.4");
}

TEST(ComputePathResult, OppositeStationsSplitTheCircuit) {
  const Position home{185400, -7200};
  const PathResult result = ComputePathResult(home, AntipodeOf(home));
  EXPECT_EQ(result.shortPath, result.longPath);
  // Doubling a float is exact, so no tolerance is needed here.
  EXPECT_EQ(result.shortPath * 2, CircuitLength(home));
}

TEST(ComputePathResult, OnTheEquatorTheShortPathIsTheRadiusTimesTheAngle) {
  for (double degrees : {1.0, 30.0, 89.5, 135.0, 179.0}) {
    const PathResult result = ComputePathResult({0, 0}, {0, degrees * 3600});
    // Rounds half up to one decimal: one degree is 111.317 km, times 10 plus 0.5 is 1113.67, the
    // floor is 1113 and the result 111.3.
    const double expected = std::floor(6378 * ArcSecondsToRadians(degrees * 3600) * 10 + 0.5) / 10;
    // A float near 20000 has a spacing of about 0.002, so it can't hold most tenths exactly.
    EXPECT_NEAR(result.shortPath, expected, 0.01) << degrees;
    EXPECT_LE(result.shortPath, result.longPath) << degrees;
  }
}

// Takes radians, unlike the tests above. With no difference in either coordinate there is no
// direction to find, and 90 is the agreed answer, as in the table row for one place.
TEST(GreatEllipsePath, IdenticalStationsGiveNothingDueEast) {
  const double lat = ArcSecondsToRadians(185400);
  const EllipsePath path = GreatEllipsePath(lat, 0.1, lat, 0.1);
  EXPECT_EQ(path.distance, 0);
  EXPECT_EQ(path.bearing, 90);
}

// The arguments come in the order of atan2, but two results differ from it: (0, 0) gives a quarter
// turn instead of 0, and (-0.0, -1) gives the positive half turn instead of the negative one.
TEST(QuadrantAngle, ZerosAndSigns) {
  struct Case {
    double y, x, angle;
  };
  // The quarter and half turns are those of the single-precision pi; only
  // the arctangent brings in the exact one.
  const Case cases[] = {
      {0, 0, SinglePi / 2},
      {-0.0, -1, SinglePi},
      {0, -1, SinglePi},
      {1, 0, SinglePi / 2},
      {-1, 0, -SinglePi / 2},
      {0, 1, 0},
      {1, 1, std::atan(1.0)},
      {-1, -1, -(SinglePi - std::atan(1.0))},
      {1, -1, SinglePi - std::atan(1.0)},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(QuadrantAngle(c.y, c.x), c.angle) << c.y << ", " << c.x;
  // Steep angles come from the arctangent of the smaller over the larger.
  EXPECT_NEAR(QuadrantAngle(3, 1), SinglePi / 2 - std::atan(1.0 / 3), 1e-15);
  // About -1.8925. The tolerance of 1e-15 is far below the 4e-8 between half of SinglePi and half
  // of the exact pi, so the wrong constant would fail.
  EXPECT_NEAR(QuadrantAngle(-3, -1), -(SinglePi / 2 + std::atan(1.0 / 3)), 1e-15);
}

TEST(AntipodeOf, OppositeSideStaysWithinHalfATurn) {
  struct Case {
    Position p, antipode;
  };
  // The latitude changes sign and the longitude moves by 648000, half a turn. A longitude above
  // zero loses it, so 1 becomes -647999; zero, negative zero and anything below gain it, so
  // -266400 becomes 381600.
  const Case cases[] = {
      {{0, 0}, {0, 648000}},
      {{0, -0.0}, {0, 648000}},
      {{185400, 1}, {-185400, -647999}},
      {{-136080, -266400}, {136080, 381600}},
      {{0, 648000}, {0, 0}},
      {{0, -648000}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(AntipodeOf(c.p), c.antipode) << c.p.lat << ", " << c.p.lon;
}

}  // namespace
}  // namespace qth
