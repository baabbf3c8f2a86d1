// The two evaluations behind the distance computation of geodesy.h: the
// reference, every step in extended precision, and a faster one in double
// precision that carries a bound on its distance from the reference and
// answers only where that bound settles every rounding and every decision.
#pragma once

#include <limits>
#include <optional>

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

// The faster evaluation's bounds rest on glibc's double sine, cosine and
// arctangent and on an 80-bit long double in the reference; elsewhere only
// the reference runs. mingw-w64's double sine and cosine round the
// processor's sine instruction, many ulps out near multiples of pi, and its
// arctangent is the system DLL's, whatever Windows version holds it, so no
// bound is proved there.
#if defined(__GLIBC__) && defined(__x86_64__)
inline constexpr bool FastPathProven = std::numeric_limits<long double>::digits == 64;
#else
inline constexpr bool FastPathProven = false;
#endif

// The faster evaluation: the reference's results exactly, or nothing.
std::optional<EllipsePath> FastGreatEllipsePath(double lat1, double lon1, double lat2, double lon2);
std::optional<PathStart> FastBeginPathResult(const Position& home);
std::optional<PathResult> FastFinishPathResult(const PathStart& home, const Position& dx);

// The last steps, from single-precision values that both evaluations hold
// alike, and so shared by them.
float CircuitFromHalf(float distance);
PathResult PathResultFrom(const PathStart& home, const EllipsePath& path);

}  // namespace qth
