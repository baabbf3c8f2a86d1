// The two evaluations behind the distance computation of geodesy.h: the
// reference, every step in extended precision, and a faster one in double
// precision that carries a bound on its distance from the reference and
// answers only where that bound settles every rounding and every decision.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "geodesy.h"

namespace qth {

// Pi rounded to single precision. Every conversion between seconds of arc and
// radians uses it, and the bearings near whole degrees depend on it.
inline constexpr double SinglePi = 3.1415927410125732;

double ArcSecondsToRadians(ArcSeconds x);
Position AntipodeOf(const Position& p);
double QuadrantAngle(double y, double x);

// One great ellipse from station 1 to station 2.
struct EllipsePath {
  float distance = 0;  // km, rounded to 0.1 km, with its sign
  float bearing = 0;   // whole degrees, 0 to 360
};

namespace ellipse {

inline constexpr double kEquatorialRadius = 6378;  // km
inline constexpr double kPolarRadius = 6356;       // km
// (b/a)^2: flattens the tangent of a geodetic latitude into that of the
// geocentric one, and gives the eccentricity of every section.
inline constexpr double kQ =
    static_cast<double>(static_cast<long double>(kPolarRadius) * kPolarRadius /
                        (static_cast<long double>(kEquatorialRadius) * kEquatorialRadius));
// The latitude conversion uses (b/a)^2 in single precision.
inline constexpr float kQSingle = static_cast<float>(kQ);
// b/a rounded to single precision: it tilts the section's inclination.
inline constexpr double kBOverASingle = 0.9965506196022034;

}  // namespace ellipse

// The sine and cosine of an angle in extended precision, the same bits on
// every system (the libraries' own long double sines differ).
struct ExtendedSinCos {
  long double sin, cos;
};
ExtendedSinCos ExtendedSinCosOf(long double angle);

// The reference evaluation; also the fallback of the faster one.
EllipsePath ExtendedGreatEllipsePath(double lat1, double lon1, double lat2, double lon2);
PathStart ExtendedBeginPathResult(const Position& home);
PathResult ExtendedFinishPathResult(const PathStart& home, const Position& dx);

// The sine and cosine, and the arctangent of 0 <= q <= 1, in double precision
// from basic operations alone (double_maths.cpp), each within 0.88 ulp of
// the exact value on every system; for |x| > 16, or q outside [0, 1], NaN.
struct DoubleSinCos {
  double sin, cos;
};
DoubleSinCos DoubleSinCosOf(double x);
// The sine alone, the same bits as DoubleSinCosOf's.
double DoubleSineOf(double x);
double DoubleArctangent(double q);

// The faster evaluation's bounds rest on the sine, cosine and arctangent
// above and on an 80-bit long double in the reference, whose sine is the
// program's own and whose arctangent (glibc's atanl, or the processor's
// arctangent instruction under mingw-w64) is within 2 ulps.
inline constexpr bool FastPathProven = std::numeric_limits<long double>::digits == 64;

// The faster evaluation: the reference's results exactly, or nothing.
std::optional<EllipsePath> FastGreatEllipsePath(double lat1, double lon1, double lat2, double lon2);
// The distance alone, the bearing left 0, for the run to the antipode.
std::optional<EllipsePath> FastGreatEllipseDistance(double lat1, double lon1, double lat2,
                                                    double lon2);
// The same for several pairs at a time, each four worked together in the
// lanes of the processor's vector registers: AVX2 where it has it, two
// halves of SSE2 otherwise (or as `lanes` chooses, for tests). Each path is
// FastGreatEllipsePath's for its pair, bit for bit; without `withBearing`
// the bearings are 0. Gives the number of pairs whose lanes went one at a
// time, a decision open or a rare branch taken.
struct RadianPair {
  double lat1, lon1, lat2, lon2;
};
enum class LaneSet { Best, Sse2, Avx2 };
bool HasAvx2();
std::size_t FastGreatEllipsePaths(std::span<const RadianPair> pairs, bool withBearing,
                                  std::span<std::optional<EllipsePath>> paths,
                                  LaneSet lanes = LaneSet::Best);
std::optional<PathStart> FastBeginPathResult(const Position& home);
std::optional<PathResult> FastFinishPathResult(const PathStart& home, const Position& dx);

// The last steps, from single-precision values that both evaluations hold
// alike, and so shared by them.
float CircuitFromHalf(float distance);
PathResult PathResultFrom(const PathStart& home, const EllipsePath& path);

}  // namespace qth
