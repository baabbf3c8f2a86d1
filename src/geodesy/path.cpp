#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "fast_path.h"
#include "geodesy.h"
#include "whole_path.h"

namespace qth {
namespace {

// Every expression between two stored values is evaluated in extended
// precision; the stored values are rounded to double or to float exactly
// where they are kept, and the last shown digit depends on both.
using Extended = long double;

constexpr ArcSeconds kHalfTurn = 648000;
using ellipse::kBOverASingle;
using ellipse::kEquatorialRadius;
using ellipse::kQ;
using ellipse::kQSingle;

// A sine and cosine evaluated once and reused wherever the angle appears.
using SinCos = ExtendedSinCos;
SinCos SinCosOf(Extended angle) {
  return ExtendedSinCosOf(angle);
}

Extended Sin(Extended angle) {
  return ExtendedSinCosOf(angle).sin;
}

}  // namespace

double ArcSecondsToRadians(ArcSeconds x) {
  return static_cast<double>(static_cast<Extended>(SinglePi) * x / kHalfTurn);
}

bool SamePlace(const Position& a, const Position& b) {
  return ArcSecondsToRadians(a.lat) == ArcSecondsToRadians(b.lat) &&
         ArcSecondsToRadians(a.lon) == ArcSecondsToRadians(b.lon);
}

Position AntipodeOf(const Position& p) {
  const Extended lon = p.lon;
  if (lon == 0) return {-p.lat, kHalfTurn};
  const Extended opposite = lon > 0 ? lon - kHalfTurn : kHalfTurn - std::fabs(lon);
  return {-p.lat, static_cast<double>(opposite)};
}

double QuadrantAngle(double y, double x) {
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  // With no direction at all the angle is a quarter turn; the quotient is
  // always at most 1 so that the arctangent works where it is accurate.
  if (ay == 0 && ax == 0) return SinglePi / 2;
  Extended r = ay > ax ? SinglePi / 2 - std::atan(static_cast<Extended>(ax) / ay)
                       : std::atan(static_cast<Extended>(ay) / ax);
  if (x < 0) r = SinglePi - r;
  if (y < 0) r = -r;
  return static_cast<double>(r);
}

namespace {

double ScaledQuadrantAngleOf(const SinCos& a, float k) {
  return QuadrantAngle(static_cast<double>(k * a.sin), static_cast<double>(a.cos));
}

double ScaledQuadrantAngle(double a, float k) {
  return ScaledQuadrantAngleOf(SinCosOf(a), k);
}

}  // namespace

EllipsePath ExtendedGreatEllipsePath(double lat1, double lon1, double lat2, double lon2) {
  // Geocentric latitudes turn the ellipsoid into a sphere of directions.
  double L1 = ScaledQuadrantAngle(lat1, kQSingle);
  double L2 = ScaledQuadrantAngle(lat2, kQSingle);
  SinCos p1 = SinCosOf(L1);
  SinCos p2 = SinCosOf(L2);

  const double C = static_cast<double>(
      SinCosOf(static_cast<Extended>(lon1) - lon2).cos * p1.cos * p2.cos + p1.sin * p2.sin);
  // Held as a double, C never leaves [-1, 1] after an extended evaluation;
  // the guard keeps a stray rounding from giving a NaN.
  const Extended oneLessC2 = 1 - static_cast<Extended>(C) * C;
  const double S = oneLessC2 > 0 ? static_cast<double>(std::sqrt(oneLessC2)) : 0;
  const double sigma = QuadrantAngle(S, C);
  const SinCos central = SinCosOf(sigma);

  // Y is the eastward component, so the angle runs clockwise from north.
  const double eastward =
      static_cast<double>(Sin(static_cast<Extended>(lon2) - lon1) * p2.cos * p1.cos);
  const double northward = static_cast<double>(p2.sin - p1.sin * central.cos);
  float bearing = static_cast<float>(QuadrantAngle(eastward, northward));
  if (bearing < 0) bearing = static_cast<float>(2 * static_cast<Extended>(SinglePi) + bearing);

  // The arc is measured from the more southern point, so that it runs
  // within one half turn of the node.
  if (L1 >= L2) {
    std::swap(L1, L2);
    std::swap(p1, p2);
  }

  // Two distinct points on the equator: any point of the circle can serve
  // as the node. Stations a few centimetres apart have a central angle that
  // rounds to nothing: like one point they lie on every circle through them,
  // and like one point they take the node a quarter turn away, so that the
  // sine the inclination is divided by below is not zero.
  const double nodeY = static_cast<double>(p1.sin * central.sin);
  const double nodeX = static_cast<double>(p2.sin - central.cos * p1.sin);
  const float u1 = sigma == 0                 ? static_cast<float>(SinglePi / 2)
                   : nodeY == 0 && nodeX == 0 ? 0.0f
                                              : static_cast<float>(QuadrantAngle(nodeY, nodeX));

  // The sine of the inclination comes from whichever point lies farther from
  // the node, where the quotient is better conditioned.
  const SinCos node = SinCosOf(u1);
  const double s1 = static_cast<double>(node.sin);
  const double s2 = static_cast<double>(Sin(u1 + static_cast<Extended>(sigma)));
  const double P = static_cast<double>(std::fabs(s1) > std::fabs(s2) ? p1.sin / s1 : p2.sin / s2);

  const double cosInclination =
      static_cast<double>(std::sqrt(std::fabs(1 - static_cast<Extended>(P) * P)) * kBOverASingle);
  const float I = static_cast<float>(QuadrantAngle(P, cosInclination));
  const Extended sinI = Sin(static_cast<Extended>(I));
  const double E = static_cast<double>(sinI * sinI * (1 - static_cast<Extended>(kQ)));
  const float K2 = static_cast<float>(1 / std::sqrt(1 - static_cast<Extended>(E)));

  const float beta1 = static_cast<float>(ScaledQuadrantAngleOf(node, K2));
  const float beta2 = static_cast<float>(
      ScaledQuadrantAngle(static_cast<double>(u1 + static_cast<Extended>(sigma)), K2));

  // Arc length of the section ellipse, exact to first order in E.
  const Extended e = E;
  const float raw = static_cast<float>(
      ((static_cast<Extended>(beta2) - beta1) * (1 - e / 4) -
       (Sin(2 * static_cast<Extended>(beta2)) - Sin(2 * static_cast<Extended>(beta1))) * e / 8) *
      kEquatorialRadius);
  const float distance =
      static_cast<float>(std::floor(static_cast<Extended>(raw) * 10 + 0.5L) / 10);
  // Whole degrees, truncated: a bearing short of the next degree keeps this one.
  const float degrees =
      static_cast<float>(std::floor(static_cast<Extended>(bearing) * 180 / SinglePi));
  return {distance, degrees};
}

float CircuitFromHalf(float distance) {
  return std::fabs(2 * distance);
}

PathResult PathResultFrom(const PathStart& home, const EllipsePath& path) {
  const float shortPath = std::fabs(path.distance);
  const float longPath =
      static_cast<float>(std::fabs(static_cast<Extended>(home.circuitLength) - shortPath));
  // A full turn is north again.
  const float bearing = path.bearing == 360 ? 0.0f : path.bearing;
  return {shortPath, longPath, bearing};
}

EllipsePath GreatEllipsePath(double lat1, double lon1, double lat2, double lon2) {
  if constexpr (FastPathProven)
    if (const auto fast = FastGreatEllipsePath(lat1, lon1, lat2, lon2)) return *fast;
  return ExtendedGreatEllipsePath(lat1, lon1, lat2, lon2);
}

ArcSeconds DmsToArcSeconds(float degrees, float minutes, float seconds) {
  // Widened before scaling, so that 0.1 degrees gives the seconds of arc of
  // the single-precision 0.1, not 360, and summed wider still.
  const long double total = (static_cast<long double>(seconds) + 60.0L * minutes) +
                            3600.0L * static_cast<long double>(degrees);
  return static_cast<ArcSeconds>(total);
}

PathStart ExtendedBeginPathResult(const Position& home) {
  PathStart path{ArcSecondsToRadians(home.lat), ArcSecondsToRadians(home.lon), 0};
  const Position antipode = AntipodeOf(home);
  const EllipsePath half =
      ExtendedGreatEllipsePath(path.latRadians, path.lonRadians, ArcSecondsToRadians(antipode.lat),
                               ArcSecondsToRadians(antipode.lon));
  path.circuitLength = CircuitFromHalf(half.distance);
  return path;
}

PathResult ExtendedFinishPathResult(const PathStart& home, const Position& dx) {
  return PathResultFrom(
      home, ExtendedGreatEllipsePath(home.latRadians, home.lonRadians, ArcSecondsToRadians(dx.lat),
                                     ArcSecondsToRadians(dx.lon)));
}

PathResult ExtendedPathResult(const Position& home, const Position& dx) {
  return ExtendedFinishPathResult(ExtendedBeginPathResult(home), dx);
}

float CircuitLength(const Position& home) {
  return BeginPathResult(home).circuitLength;
}

PathStart BeginPathResult(const Position& home) {
  if constexpr (FastPathProven)
    if (const auto fast = FastBeginPathResult(home)) return *fast;
  return ExtendedBeginPathResult(home);
}

PathResult FinishPathResult(const PathStart& home, const Position& dx) {
  if constexpr (FastPathProven)
    if (const auto fast = FastFinishPathResult(home, dx)) return *fast;
  return ExtendedFinishPathResult(home, dx);
}

namespace {

// Pairs go through the faster evaluation this many at a time, from the stack.
constexpr std::size_t kPairsAtATime = 64;

// `count` pairs, each from `pairOf(i)`, through the faster evaluation in
// lanes, then each to `done(i, pair, path)`, the path empty where it falls
// back.
template <class PairOf, class Done>
void EllipsesAtATime(std::size_t count, bool withBearing, PairOf pairOf, Done done) {
  std::array<RadianPair, kPairsAtATime> pairs;
  std::array<std::optional<EllipsePath>, kPairsAtATime> paths;
  for (std::size_t first = 0; first < count; first += kPairsAtATime) {
    const std::size_t n = std::min(kPairsAtATime, count - first);
    for (std::size_t i = 0; i < n; ++i) pairs[i] = pairOf(first + i);
    if constexpr (FastPathProven)
      FastGreatEllipsePaths(std::span(pairs).first(n), withBearing, std::span(paths).first(n));
    for (std::size_t i = 0; i < n; ++i) done(first + i, pairs[i], paths[i]);
  }
}

}  // namespace

void BeginPathResults(std::span<const Position> homes, std::span<PathStart> starts) {
  EllipsesAtATime(
      homes.size(), false,
      [&](std::size_t i) {
        const Position antipode = AntipodeOf(homes[i]);
        return RadianPair{ArcSecondsToRadians(homes[i].lat), ArcSecondsToRadians(homes[i].lon),
                          ArcSecondsToRadians(antipode.lat), ArcSecondsToRadians(antipode.lon)};
      },
      [&](std::size_t i, const RadianPair& pair, const std::optional<EllipsePath>& half) {
        starts[i] = half ? PathStart{pair.lat1, pair.lon1, CircuitFromHalf(half->distance)}
                         : ExtendedBeginPathResult(homes[i]);
      });
}

namespace {

void FinishAtATime(std::span<const PathStart> homes, std::span<const Position> dxs,
                   std::span<PathResult> results, bool withBearing) {
  EllipsesAtATime(
      homes.size(), withBearing,
      [&](std::size_t i) {
        return RadianPair{homes[i].latRadians, homes[i].lonRadians, ArcSecondsToRadians(dxs[i].lat),
                          ArcSecondsToRadians(dxs[i].lon)};
      },
      [&](std::size_t i, const RadianPair&, const std::optional<EllipsePath>& path) {
        results[i] =
            path ? PathResultFrom(homes[i], *path) : ExtendedFinishPathResult(homes[i], dxs[i]);
      });
}

}  // namespace

void FinishPathResults(std::span<const PathStart> homes, std::span<const Position> dxs,
                       std::span<PathResult> results) {
  FinishAtATime(homes, dxs, results, true);
}

// No distance hangs on the bearing: whatever the fast evaluation settles
// is the extended evaluation's, bit for bit, so a pair whose bearing is
// left out keeps the distances it has with it.
void FinishPathDistances(std::span<const PathStart> homes, std::span<const Position> dxs,
                         std::span<PathResult> results) {
  FinishAtATime(homes, dxs, results, false);
  for (PathResult& result : results) result.bearing = 0;
}

PathResult ComputePathResult(const Position& home, const Position& dx) {
  return FinishPathResult(BeginPathResult(home), dx);
}

}  // namespace qth
