// The evaluations several at a time give each lane the very bits the
// one-at-a-time forms give, on every lane set the processor has.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "double_maths_parts.h"
#include "fast_path.h"

namespace qth {
namespace {

using maths::LaneCount;
using maths::Lanes;

std::uint64_t Bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Sines, cosines and arctangents four at a time against one at a time: the
// edges of every quadrant and eighth, the ends of the range and beyond it,
// and a dense spread between.
TEST(Lanes, SineCosineAndArctangentAsOneAtATime) {
  std::vector<double> angles{
      0.0, -0.0, 16, -16, 16.5, 1e300, std::numeric_limits<double>::quiet_NaN()};
  for (int k = 1; k <= 10; ++k)
    for (double sign : {1.0, -1.0}) {
      const double edge = sign * (k * std::acos(-1.0) / 4);
      angles.insert(angles.end(), {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 20.0)});
    }
  std::mt19937_64 random(2027);
  std::uniform_real_distribution<double> spread(-16, 16);
  for (int i = 0; i < 400000; ++i) angles.push_back(spread(random));
  for (std::size_t first = 0; first + LaneCount <= angles.size(); first += LaneCount) {
    Lanes x;
    for (std::size_t i = 0; i < LaneCount; ++i) x[i] = angles[first + i];
    const auto [s, c] = maths::SinCosOf(x);
    for (std::size_t i = 0; i < LaneCount; ++i) {
      const DoubleSinCos one = DoubleSinCosOf(x[i]);
      ASSERT_EQ(Bits(s[i]), Bits(one.sin)) << std::hexfloat << x[i];
      ASSERT_EQ(Bits(c[i]), Bits(one.cos)) << std::hexfloat << x[i];
    }
  }

  std::vector<double> quotients{0.0, 1.0, 1.5, -0.5, std::numeric_limits<double>::denorm_min()};
  for (int sixteenths = 1; sixteenths <= 16; ++sixteenths)
    for (double q : {sixteenths / 16.0, std::nextafter(sixteenths / 16.0, 0.0),
                     std::nextafter(sixteenths / 16.0, 1.0)})
      quotients.push_back(q);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 400000; ++i) quotients.push_back(unit(random));
  for (std::size_t first = 0; first + LaneCount <= quotients.size(); first += LaneCount) {
    Lanes q;
    for (std::size_t i = 0; i < LaneCount; ++i) q[i] = quotients[first + i];
    const Lanes t = maths::ArctangentOf(q);
    for (std::size_t i = 0; i < LaneCount; ++i)
      ASSERT_EQ(Bits(t[i]), Bits(DoubleArctangent(q[i]))) << std::hexfloat << q[i];
  }
}

bool SamePath(const std::optional<EllipsePath>& a, const std::optional<EllipsePath>& b) {
  if (!a || !b) return !a && !b;
  return std::bit_cast<std::uint32_t>(a->distance) == std::bit_cast<std::uint32_t>(b->distance) &&
         std::bit_cast<std::uint32_t>(a->bearing) == std::bit_cast<std::uint32_t>(b->bearing);
}

// Pairs in radians as the evaluation gets them, crowding its rare branches:
// equal and opposite latitudes, the equator, the poles, antipodes, one place
// twice, a longitude gap of exactly a half turn, and inputs out of reach.
std::vector<RadianPair> AwkwardPairs() {
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> lat(-1.5707963, 1.5707963), lon(-3.1415927, 3.1415927);
  const double pole = SinglePi / 2;
  std::vector<RadianPair> pairs{{0, 0, 0, 0},        {0, 0, 0, SinglePi}, {pole, 0, -pole, 0},
                                {pole, 1, pole, -2}, {0, 0.5, 0, -0.5},   {5, 0, 0, 0},
                                {0.3, 0.2, 0.3, 0.2}};
  for (int i = 0; i < 60000; ++i) {
    const double lat1 = lat(random), lon1 = lon(random);
    double lat2 = lat(random), lon2 = lon(random);
    switch (i % 6) {
      case 1:
        lat2 = lat1;
        break;
      case 2:
        lat2 = -lat1;
        lon2 = lon1 > 0 ? lon1 - SinglePi : lon1 + SinglePi;
        break;
      case 3:
        lat2 = 0;
        break;
      case 4:
        lat2 = std::nextafter(lat1, 2.0);
        lon2 = lon1;
        break;
      default:
        break;
    }
    pairs.push_back({lat1, lon1, lat2, lon2});
  }
  pairs.push_back({0.1, 0.2, 0.3, 0.4});  // a last group of fewer than four
  return pairs;
}

TEST(Lanes, PathsAsOneAtATimeOnEveryLaneSet) {
  const std::vector<RadianPair> pairs = AwkwardPairs();
  std::vector<LaneSet> sets{LaneSet::Best, LaneSet::Sse2};
  if (HasAvx2()) sets.push_back(LaneSet::Avx2);
  for (const LaneSet set : sets)
    for (const bool withBearing : {true, false}) {
      std::vector<std::optional<EllipsePath>> paths(pairs.size());
      FastGreatEllipsePaths(pairs, withBearing, paths, set);
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const RadianPair& p = pairs[i];
        const auto one = withBearing ? FastGreatEllipsePath(p.lat1, p.lon1, p.lat2, p.lon2)
                                     : FastGreatEllipseDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        ASSERT_TRUE(SamePath(paths[i], one))
            << std::hexfloat << p.lat1 << " " << p.lon1 << " " << p.lat2 << " " << p.lon2
            << " lanes " << static_cast<int>(set) << " bearing " << withBearing;
      }
    }
}

}  // namespace
}  // namespace qth
