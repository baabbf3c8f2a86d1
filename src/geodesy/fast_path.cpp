// The distance computation in double precision, giving the reference's
// results exactly or nothing.
//
// The error model. Each value the reference holds (as a double, or in
// extended precision between two stores) has here a twin, a double v with a
// bound e on |v - reference value|. Three things feed e:
//  - our own roundings: half an ulp per operation, one ulp per sin, cos or
//    atan (the program's own, double_maths.cpp, proved within 0.88 ulp);
//  - the reference's own deviation from exact arithmetic on its inputs: half
//    an ulp where it rounds to double, and for the extended expression before
//    that 2^-60 times the sum of the magnitudes of its terms. Its sine and
//    cosine (the program's own, extended_sine.cpp) and glibc's atanl are
//    taken as within 2 ulps of 2^-63 (measured below 1.4) and each operation
//    within 2^-64: the longest expression, the cosine of the central angle
//    with three such calls and three operations, comes to 15 x 2^-64;
//  - the propagation of the inputs' bounds through each step, with Lipschitz
//    bounds that hold over the whole interval (second-order terms included),
//    so a bound stays valid however wide it grows.
// Every test uses twice the bound, which covers the rounding of the bound
// arithmetic itself and the few ulps between our |v| and the reference's that
// the relative terms gloss over. Exact values carry e = 0 and stay exact
// through products, so the equator's special cases are decided exactly.
//
// A rounding to float is settled when the whole interval rounds to one
// float, a comparison or sign test when the interval lies on one side of its
// edge; anything else and the pair goes to the reference. Two steps are
// evaluated more closely than in plain double precision, because the run to
// the antipode, which every home station makes, needs them: the cosine of
// the central angle near -1 or +1 comes from half-angle sines and is then
// usually pinned to the reference's very double, and for stations of
// opposite latitude the node's cosine-like component is formed as
// -(1 + cos sigma) sin L1, whose two terms cancel exactly in the reference.
#include "fast_path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "double_maths_parts.h"
#include "geodesy.h"

namespace qth {
namespace {

using Extended = long double;
using ellipse::kBOverASingle;
using ellipse::kEquatorialRadius;
using ellipse::kQ;
using ellipse::kQSingle;

constexpr double kHalfUlp = 0x1p-53;  // one rounding to nearest, relative
constexpr double kUlp = 0x1p-52;      // an ulp of a double, relative
constexpr double kLibm = kUlp;        // DoubleSinCosOf and DoubleArctangent
// The reference's extended expressions, relative to their terms, and one
// extended rounding.
constexpr double kExtended = 0x1p-60;
constexpr double kExtendedRounding = 0x1p-64;
constexpr double kSafety = 2;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// Pi as a pair of doubles, within kPiError of it.
constexpr double kPiHi = 3.141592653589793116;
constexpr double kPiLo = 1.2246467991473532e-16;
constexpr double kPiError = 0x1p-105;
constexpr double kOneLessQ = 1 - kQ;  // exact
// Beyond this the cosine of the central angle is formed from half angles.
constexpr double kNearlyOne = 0.9;
// Below this a half angle's sine comes from its series, to within
// kSmallSeriesError of it.
constexpr double kSmallHalfAngle = 0x1p-11;
constexpr double kSmallSeriesError = 0x1p-70;
// Latitudes and longitudes beyond this many radians go to the reference.
constexpr double kWidestInput = 4;
// Float roundings are checked only for bounds below this.
constexpr double kWidestBound = 1;

using maths::LaneCount;
using maths::LaneMask;
using maths::Lanes;

// A double and a bound on its distance from the reference's value; of
// Lanes, several such at a time.
template <class V>
struct BoundedOf {
  V v{};
  V e{};
};
using Bounded = BoundedOf<double>;
using BoundedLanes = BoundedOf<Lanes>;

template <class V>
[[gnu::always_inline]] inline V Rounding(V v) {
  return kHalfUlp * maths::Abs(v);
}

Bounded Exact(double v) {
  return {v, 0};
}

Bounded operator-(Bounded a) {
  return {-a.v, a.e};
}

Bounded operator+(Bounded a, Bounded b) {
  const double v = a.v + b.v;
  return {v, a.e + b.e + Rounding(v)};
}

Bounded operator-(Bounded a, Bounded b) {
  const double v = a.v - b.v;
  return {v, a.e + b.e + Rounding(v)};
}

Bounded operator*(Bounded a, Bounded b) {
  const double v = a.v * b.v;
  return {v, std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + Rounding(v)};
}

// A bound on numerator / (c - d), for 0 <= d <= c / 2, with one reciprocal:
// 1 / (c - d) <= (1 + 2 d / c) / c there.
double OverShrunk(double numerator, double c, double d) {
  const double inverse = 1 / c;
  return d <= c / 2 ? numerator * inverse * (1 + 2 * d * inverse) : kUnbounded;
}

Bounded operator/(Bounded a, Bounded b) {
  const double v = a.v / b.v;
  // |a'/b' - a/b| <= (|a' - a| + |a/b| |b' - b|) / |b'|
  return {v, OverShrunk(a.e + std::fabs(v) * b.e, std::fabs(b.v), b.e) + Rounding(v)};
}

Bounded Abs(Bounded a) {
  return {std::fabs(a.v), a.e};
}

Bounded Sqrt(Bounded a) {
  const double v = std::sqrt(a.v);
  // |sqrt x - sqrt y| <= |x - y| / (sqrt x + sqrt y), and <= sqrt |x - y|;
  // the first is the smaller where x > |x - y|.
  const double drift = a.v > a.e ? a.e / v : std::sqrt(a.e);
  return {v, drift + Rounding(v)};
}

// The reference rounds the value of an extended expression, whose terms add
// up to `terms` in magnitude, to double.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Held(BoundedOf<V> a, V terms) {
  return {a.v, a.e + Rounding(a.v) + kExtended * terms};
}

// The larger bound of two values either of which the reference may hold.
Bounded EitherOf(Bounded a, Bounded b) {
  return {a.v, std::max(a.e, std::fabs(a.v - b.v) + b.e)};
}

bool ExactZero(Bounded a) {
  return a.v == 0 && a.e == 0;
}

// Zero neither here nor in the reference.
bool NonZero(Bounded a) {
  return std::fabs(a.v) > kSafety * a.e;
}

// Of the same sign here and in the reference (zero counting as positive).
bool SignSettled(Bounded a) {
  return a.e == 0 || NonZero(a);
}

// a > b (or a >= b), where that is the same here and in the reference.
std::optional<bool> Greater(Bounded a, Bounded b, bool orEqual = false) {
  if (a.e == 0 && b.e == 0) return orEqual ? a.v >= b.v : a.v > b.v;
  const Bounded gap = a - b;
  if (!NonZero(gap)) return std::nullopt;
  return gap.v > 0;
}

// The float that every value within the bound rounds to, if there is one.
// With `extended` the reference's value is a long double rather than a
// double; the widening covers the rounding of our interval's ends.
std::optional<float> OneFloat(Bounded a, bool extended = false) {
  const double reach = kSafety * a.e + (extended ? kUlp * std::fabs(a.v) : 0);
  if (!(reach < kWidestBound)) return std::nullopt;
  const float low = static_cast<float>(a.v - reach);
  const float high = static_cast<float>(a.v + reach);
  if (std::bit_cast<std::uint32_t>(low) != std::bit_cast<std::uint32_t>(high)) return std::nullopt;
  return low;
}

// The exact rounding error of a + b, rounded to `sum`.
double SumError(double a, double b, double sum) {
  const double bPart = sum - a;
  return (a - (sum - bPart)) + (b - bPart);
}

template <class V>
struct SineCosineOf {
  BoundedOf<V> sin, cos;
};
using SineCosine = SineCosineOf<double>;
using SineCosineLanes = SineCosineOf<Lanes>;

// The sine s and cosine c of an angle known to within `reach`: over that
// interval the sine moves by at most |cos| reach + reach^2 / 2.
template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> Within(V s, V c, V reach) {
  const V drift = reach * reach / 2;
  return {{s, maths::Abs(c) * reach + drift + kLibm * maths::Abs(s)},
          {c, maths::Abs(s) * reach + drift + kLibm * maths::Abs(c)}};
}

SineCosine SinCosWithin(double angle, double reach) {
  const auto [s, c] = DoubleSinCosOf(angle);
  return Within(s, c, reach);
}

SineCosine SinCosOf(Bounded a) {
  return SinCosWithin(a.v, a.e);
}

// An angle as hi + lo, lo a correction of a few ulps, within e of the exact
// angle.
struct SplitAngle {
  double hi, lo, e;
};

// (hi + lo) less a multiple of pi, kept exactly but for the last roundings.
SplitAngle LessHalfTurns(double hi, double lo, double halfTurns) {
  const double byHi = halfTurns * kPiHi;
  const double byLo = halfTurns * kPiLo;
  const double h = hi - byHi;
  const double tail = lo - byLo;
  const double l = SumError(hi, -byHi, h) + tail;
  return {h, l, std::fabs(halfTurns) * kPiError + Rounding(tail) + Rounding(l)};
}

// sin((hi + lo) / 2) with a bound on its own error.
struct HalfSine {
  double v, e;
};

HalfSine HalfSineOf(SplitAngle x) {
  const double h = x.hi / 2;
  const double l = x.lo / 2;
  if (std::fabs(h) < kSmallHalfAngle) {
    // h - h^3 / 6 + h^5 / 120 + l: the series' rest, the roundings inside
    // the correction and the l (cos h - 1) left out are each below 2^-73 of it.
    const double h2 = h * h;
    const double half = h + (l + h * h2 * (-1.0 / 6 + h2 / 120));
    return {half, Rounding(half) + kSmallSeriesError * std::fabs(half)};
  }
  const auto [s, c] = DoubleSinCosOf(h);
  const double half = s + c * l;  // to first order in lo
  return {half, kLibm * std::fabs(s) + (kLibm + kHalfUlp) * std::fabs(c * l) + l * l / 2 +
                    Rounding(half)};
}

// 1 - cos x = 2 sin^2(x / 2), accurate relative to itself where x is small,
// which 1 - cos x computed as it stands is not.
Bounded Versine(SplitAngle x) {
  if (x.hi == 0 && x.lo == 0 && x.e == 0) return Exact(0);
  const auto [half, halfError] = HalfSineOf(x);
  const double v = 2 * (half * half);
  const double own =
      2 * (2 * std::fabs(half) * halfError + halfError * halfError + Rounding(half * half));
  // Its slope |sin x| is at most 2 |sin(x / 2)|.
  const double drift = x.e * (2 * (std::fabs(half) + halfError) + x.e);
  return {v, own + drift};
}

// QuadrantAngle with its bound, or nothing where one of its decisions is
// open. A component known to be non-negative in both evaluations skips its
// sign test.
std::optional<Bounded> Quadrant(Bounded y, Bounded x, bool yNonNegative = false,
                                bool xNonNegative = false) {
  if (ExactZero(y) && ExactZero(x)) return Bounded{SinglePi / 2, 0};
  // Both zero in the reference is ruled out once one of them is not.
  if (!NonZero(y) && !NonZero(x)) return std::nullopt;
  if (!(yNonNegative || SignSettled(y))) return std::nullopt;
  const Bounded ay = Abs(y);
  const Bounded ax = Abs(x);
  // The two branches differ by the gap between SinglePi / 2 and a true
  // quarter turn, so the choice must agree.
  const auto steep = Greater(ay, ax);
  if (!steep) return std::nullopt;
  if (!(xNonNegative || SignSettled(x))) {
    // Steep, the angle lies within atan(|x| / |y|) of a quarter turn
    // whichever the sign of x. (The reference meets this in the run to the
    // antipode, where the sign of its x is rounding noise.)
    if (!*steep) return std::nullopt;
    const double quarter = y.v < 0 ? -SinglePi / 2 : SinglePi / 2;
    return Held({quarter, OverShrunk(ax.v + ax.e, ay.v, ay.e)}, SinglePi / 2);
  }
  const Bounded num = *steep ? ax : ay;
  const Bounded den = *steep ? ay : ax;
  const double q = num.v / den.v;
  // The arctangent's slope is at most 1.
  const double qError = OverShrunk(num.e + q * den.e, den.v, den.e) + Rounding(q);
  const double t = DoubleArctangent(q);
  double r = *steep ? SinglePi / 2 - t : t;
  double e = qError + kLibm * t + (*steep ? Rounding(r) : 0);
  if (!xNonNegative && x.v < 0) {
    r = SinglePi - r;
    e += Rounding(r);
  }
  if (!yNonNegative && y.v < 0) r = -r;
  return Held({r, e}, std::fabs(r));
}

// The sine and cosine of QuadrantAngle(y, x) from y and x themselves,
// saving a call to sincos. The angle is atan2(y, x) + sign(y) g, g being
// none, half or all of the gap between SinglePi and pi as the branch uses
// SinglePi / 2 or SinglePi; so its sine is (y cos g + sign(y) x sin g) / r,
// r = |(x, y)|, and the bound of the angle bounds how far the reference's
// angle lies from it. Our own roundings, with those of the constants, come
// to under 4 roundings of the sum of the terms' magnitudes: half of one for
// each product and each constant, for the sum and for the last product, 1.75
// for 1 / r. Where x has no settled sign, and so the branch is not known,
// DoubleSinCosOf serves.
struct Gap {
  double sin, cos;
};
constexpr Gap kNoGap{0, 1};
constexpr Gap kHalfGap{0x1.777a5cf72ceccp-25, 0x1.ffffffffffff7p-1};  // within half an ulp
constexpr Gap kWholeGap{0x1.777a5cf72cec6p-24, 0x1.fffffffffffdep-1};
constexpr double kFormulaError = 4 * kHalfUlp;

SineCosine SinCosOfQuadrant(Bounded y, Bounded x, Bounded angle) {
  const double r2 = x.v * x.v + y.v * y.v;
  if (!(r2 > 0) || !SignSettled(x)) return SinCosOf(angle);
  const double ay = std::fabs(y.v);
  const double ax = std::fabs(x.v);
  const Gap gap = ay > ax ? kHalfGap : x.v < 0 ? kWholeGap : kNoGap;
  const double signedSin = y.v < 0 ? -gap.sin : gap.sin;
  const double inverse = 1 / std::sqrt(r2);
  const double s = (y.v * gap.cos + x.v * signedSin) * inverse;
  const double c = (x.v * gap.cos - y.v * signedSin) * inverse;
  const double drift = angle.e * angle.e / 2;
  return {{s, std::fabs(c) * angle.e + drift + kFormulaError * (ay + ax * gap.sin) * inverse},
          {c, std::fabs(s) * angle.e + drift + kFormulaError * (ax + ay * gap.sin) * inverse}};
}

// The last steps from single-precision values, in double precision where
// the reference works in extended; each gives the same float.

// 2 SinglePi + b, for a float b in (-SinglePi, 0): exact in double unless
// |b| < 2^-27, and then it rounds to the float 2 SinglePi either way.
float DoubleNormalisedBearing(float bearing) {
  return bearing < 0 ? static_cast<float>(2 * SinglePi + bearing) : bearing;
}

// raw * 10 + 0.5 is exact in double, or (for |raw| < 2^-24) cannot round
// across a whole number. n / 10 then rounds to the same float from double as
// from extended: its binary digits repeat 0011 and never run into a
// midpoint, unless n / 10 is itself a float.
float DoubleRoundedDistance(float raw) {
  return static_cast<float>(std::floor(static_cast<double>(raw) * 10 + 0.5) / 10);
}

// b * 180 is exact, and for a float b not on a whole degree the quotient
// lies at least 2^-23 / pi (for b >= 1; relatively as far below that) from
// every whole number, far beyond its rounding to double.
float DoubleWholeDegrees(float bearing) {
  return static_cast<float>(std::floor(static_cast<double>(bearing) * 180 / SinglePi));
}

// An angle from its sine and cosine with the tangent scaled by k, settled
// to float: the geocentric and parametric angles.
std::optional<float> ScaledAngle(SineCosine a, float k) {
  const Bounded y = Held(Exact(k) * a.sin, std::fabs(k * a.sin.v));
  const Bounded x = Held(a.cos, std::fabs(a.cos.v));
  const auto angle = Quadrant(y, x);
  if (!angle) return std::nullopt;
  return OneFloat(*angle);
}

// A station's geocentric latitude with its sine and cosine.
struct Geocentric {
  Bounded L;
  SineCosine p;
};

std::optional<Geocentric> GeocentricOf(double lat) {
  const SineCosine a = SinCosWithin(lat, 0);
  const Bounded y = Held(Exact(kQSingle) * a.sin, std::fabs(kQSingle * a.sin.v));
  const Bounded x = Held(a.cos, std::fabs(a.cos.v));
  const auto L = Quadrant(y, x);
  if (!L) return std::nullopt;
  return Geocentric{*L, SinCosOfQuadrant(y, x, *L)};
}

// The station at the opposite latitude, exactly: both evaluations negate
// the sines and keep the cosines.
Geocentric Mirrored(const Geocentric& g) {
  return {-g.L, {-g.p.sin, g.p.cos}};
}

// The longitude difference lon1 - lon2, exactly as hi + lo.
struct LongitudeGap {
  double hi, lo;
  SineCosine p;
};

LongitudeGap LongitudeGapOf(double lon1, double lon2) {
  const double hi = lon1 - lon2;
  const double lo = SumError(lon1, -lon2, hi);
  return {hi, lo, SinCosWithin(hi, std::fabs(lo))};
}

// The next double up (step 1) or down (step -1) from a finite nonzero v.
double Neighbour(double v, int step) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return std::bit_cast<double>(bits + ((v > 0) == (step > 0) ? 1 : -1));
}

// A value the reference holds as a double: known to within a bound, or one
// of at most two doubles, each exact.
struct Choices {
  Bounded first;
  std::optional<Bounded> second;
};

// The doubles that values within e of hi + lo (hi = fl(hi + lo)) round to:
// hi alone, or hi and a neighbour where the interval crosses one midpoint.
Choices RoundingsOf(double hi, double lo, double e) {
  const double up = Neighbour(hi, 1) - hi;
  const double down = hi - Neighbour(hi, -1);
  const double reach = kSafety * e;
  // Narrower than half the smaller gap, the interval crosses one midpoint at most.
  if (!(reach < std::min(up, down) / 4)) return {{hi, std::fabs(lo) + e + Rounding(hi)}, {}};
  if (lo + reach >= up / 2) return {Exact(hi), Exact(hi + up)};
  if (reach - lo >= down / 2) return {Exact(hi), Exact(hi - down)};
  return {Exact(hi), {}};
}

// The stations, as both functions below see them.
struct Pair {
  Geocentric g1, g2;
  LongitudeGap gap;
  bool sameLat, opposite;
};

// C near -1 or +1, from 1 + C = 2 sin^2((L1 + L2) / 2) + (1 - cos(|dlon| - pi)) cos L1 cos L2
// or 1 - C = 2 sin^2((L1 - L2) / 2) + (1 - cos dlon) cos L1 cos L2, reduced by whole turns.
// `spread` is the reference's own deviation before it rounds C to double.
Choices NearlyExtremeCosine(bool negative, const Pair& pair, double spread) {
  const Geocentric& g1 = pair.g1;
  const Geocentric& g2 = pair.g2;
  const LongitudeGap& gap = pair.gap;
  const Bounded cc = g1.p.cos * g2.p.cos;
  Bounded versed;
  if (negative) {
    const Bounded sum = pair.opposite ? Exact(0) : g1.L + g2.L;
    const bool west = gap.hi < 0;
    const SplitAngle beyond = LessHalfTurns(west ? -gap.hi : gap.hi, west ? -gap.lo : gap.lo, 1);
    versed = Versine({sum.v, 0, sum.e}) + Versine(beyond) * cc;
  } else {
    const Bounded difference = pair.sameLat ? Exact(0) : g1.L - g2.L;
    const double turns = gap.hi > kPiHi ? 2 : gap.hi < -kPiHi ? -2 : 0;
    versed = Versine({difference.v, 0, difference.e}) +
             Versine(LessHalfTurns(gap.hi, gap.lo, turns)) * cc;
  }
  const double one = negative ? -1 : 1;
  const double hi = one - one * versed.v;
  return RoundingsOf(hi, SumError(one, -one * versed.v, hi), versed.e + spread);
}

// The cosine of the central angle, C = cos(lon1 - lon2) cos L1 cos L2 + sin L1 sin L2.
Choices CentralCosine(const Pair& pair) {
  const Bounded t1 = pair.gap.p.cos * pair.g1.p.cos * pair.g2.p.cos;
  const Bounded t2 = pair.g1.p.sin * pair.g2.p.sin;
  const Bounded sum = t1 + t2;
  // The reference forms lon1 - lon2 in extended precision, within 2^-64 of it.
  const double terms =
      std::fabs(t1.v) + std::fabs(t2.v) +
      std::fabs(pair.gap.hi * pair.gap.p.sin.v * pair.g1.p.cos.v * pair.g2.p.cos.v);
  if (std::fabs(sum.v) > kNearlyOne) return NearlyExtremeCosine(sum.v < 0, pair, kExtended * terms);
  return {Held(sum, terms), {}};
}

// The sine of the central angle from its cosine, as the reference forms it.
std::optional<Bounded> CentralSine(Bounded C) {
  const Extended oneLessC2 = 1 - static_cast<Extended>(C.v) * C.v;
  if (C.e == 0) return Exact(oneLessC2 > 0 ? static_cast<double>(std::sqrt(oneLessC2)) : 0);
  // Both evaluations round C^2 and the difference in extended precision.
  const double t = static_cast<double>(oneLessC2);
  const double tError = (2 * std::fabs(C.v) + C.e) * C.e +
                        4 * kExtendedRounding * (C.v * C.v + std::fabs(t)) + Rounding(t);
  if (!(t > kSafety * tError)) return std::nullopt;
  const double S = static_cast<double>(std::sqrt(oneLessC2));
  const double drift = std::min(std::sqrt(tError), tError / std::sqrt(t));
  return Bounded{S, drift + 2 * (kHalfUlp + kExtendedRounding) * S};
}

// The initial direction from the first station, in degrees.
std::optional<float> Bearing(const Pair& pair, const SineCosine& central) {
  const Geocentric& g1 = pair.g1;
  const Geocentric& g2 = pair.g2;
  const LongitudeGap& gap = pair.gap;
  // The reference forms lon2 - lon1 in extended precision, within 2^-64 of it.
  const double cc = std::fabs(g1.p.cos.v * g2.p.cos.v);
  const Bounded eastward = -gap.p.sin * g2.p.cos * g1.p.cos;
  const Bounded northward = g2.p.sin - g1.p.sin * central.cos;
  const auto angle =
      Quadrant(Held(eastward, std::fabs(eastward.v) + std::fabs(gap.hi * gap.p.cos.v) * cc),
               Held(northward, std::fabs(g2.p.sin.v) + std::fabs(g1.p.sin.v * central.cos.v)));
  if (!angle) return std::nullopt;
  const auto bearing = OneFloat(*angle);
  if (!bearing) return std::nullopt;
  return DoubleWholeDegrees(DoubleNormalisedBearing(*bearing));
}

// The node angle of the lower station, settled to float.
std::optional<float> NodeAngle(const Geocentric& lower, const Geocentric& upper, Bounded sigma,
                               const SineCosine& central, bool opposite) {
  const Bounded nodeY = Held(lower.p.sin * central.sin, std::fabs(lower.p.sin.v * central.sin.v));
  const double xTerms = std::fabs(upper.p.sin.v) + std::fabs(central.cos.v * lower.p.sin.v);
  Bounded nodeX;
  if (opposite) {
    // sin L2 = -sin L1 exactly, so the component is -(1 + cos sigma) sin L1.
    SplitAngle beyond = LessHalfTurns(sigma.v, 0, 1);
    beyond.e += sigma.e;
    nodeX = Held(-(Versine(beyond) * lower.p.sin), xTerms);
  } else {
    nodeX = Held(upper.p.sin - central.cos * lower.p.sin, xTerms);
  }
  // Two points with no angle between them, one place or a few centimetres
  // apart, take their node a quarter turn away; two distinct points on the
  // equator take it anywhere.
  if (ExactZero(sigma)) return static_cast<float>(SinglePi / 2);
  if (!NonZero(sigma)) return std::nullopt;
  if (ExactZero(nodeY) && ExactZero(nodeX)) return 0.0f;
  const auto angle = Quadrant(nodeY, nodeX);
  if (!angle) return std::nullopt;
  return OneFloat(*angle);
}

// The sine of the great circle's inclination, from the station farther from
// the node; where the two are too close to tell apart, their quotients agree
// within the bound and either serves.
Bounded InclinationSine(const Geocentric& lower, const Geocentric& upper, Bounded s1, Bounded s2) {
  auto quotient = [](Bounded sinL, Bounded s) {
    const Bounded q = sinL / s;
    return Held(q, std::fabs(q.v));
  };
  const auto farther = Greater(Abs(s1), Abs(s2));
  if (farther) return *farther ? quotient(lower.p.sin, s1) : quotient(upper.p.sin, s2);
  return EitherOf(quotient(upper.p.sin, s2), quotient(lower.p.sin, s1));
}

// The raw arc length along the section ellipse, settled to float.
std::optional<float> RawArc(float beta1, float beta2, Bounded E) {
  const Bounded span = Exact(beta2) - Exact(beta1);
  const Bounded t1 = span * (Exact(1) - E * Exact(0.25));
  const double w2 = DoubleSineOf(2 * static_cast<double>(beta2));
  const double w1 = DoubleSineOf(2 * static_cast<double>(beta1));
  const Bounded wave = Bounded{w2, kLibm * std::fabs(w2)} - Bounded{w1, kLibm * std::fabs(w1)};
  const Bounded t2 = wave * (E * Exact(0.125));
  Bounded D = (t1 - t2) * Exact(kEquatorialRadius);
  D.e += kExtended * kEquatorialRadius *
         (std::fabs(t1.v) + std::fabs(t2.v) + (std::fabs(w1) + std::fabs(w2)) * E.v);
  return OneFloat(D, true);
}

// The arc length from the lower station, once the geometry is known.
std::optional<float> ArcLength(const Geocentric& lower, const Geocentric& upper, Bounded sigma,
                               const SineCosine& central, bool opposite) {
  const auto u1 = NodeAngle(lower, upper, sigma, central, opposite);
  if (!u1) return std::nullopt;

  const SineCosine node = SinCosWithin(*u1, 0);
  const Bounded s1 = Held(node.sin, std::fabs(node.sin.v));
  // u1 + sigma: the reference takes s2 from the extended sum and beta2 from
  // that sum rounded to double.
  const double along = *u1 + sigma.v;
  const double alongError = std::fabs(SumError(*u1, sigma.v, along)) + sigma.e;
  const auto [sinAlong, cosAlong] = DoubleSinCosOf(along);
  const SineCosine second = Within(sinAlong, cosAlong, alongError);
  const Bounded s2 = Held(second.sin, std::fabs(second.sin.v) + std::fabs(along * second.cos.v));

  const Bounded P = InclinationSine(lower, upper, s1, s2);
  const Bounded oneLessP2 = (Exact(1) - P) * (Exact(1) + P);
  const Bounded w{std::fabs(oneLessP2.v),
                  oneLessP2.e + kExtended * (P.v * P.v + std::fabs(oneLessP2.v))};
  const Bounded cosInclination = Sqrt(w) * Exact(kBOverASingle);
  const auto inclination =
      Quadrant(P, Held(cosInclination, std::fabs(cosInclination.v)), false, true);
  if (!inclination) return std::nullopt;
  const auto I = OneFloat(*inclination);
  if (!I) return std::nullopt;

  const double sinIv = DoubleSineOf(static_cast<double>(*I));
  const Bounded sinI{sinIv, kLibm * std::fabs(sinIv)};
  const Bounded E0 = sinI * sinI * Exact(kOneLessQ);
  const Bounded E = Held(E0, std::fabs(E0.v));
  Bounded k = Exact(1) / Sqrt(Exact(1) - E);
  k.e += kExtended * k.v;
  const auto K2 = OneFloat(k, true);
  if (!K2) return std::nullopt;

  const auto beta1 = ScaledAngle(node, *K2);
  const auto beta2 = ScaledAngle(
      Within(sinAlong, cosAlong, alongError + (kHalfUlp + kExtendedRounding) * std::fabs(along)),
      *K2);
  if (!beta1 || !beta2) return std::nullopt;
  const auto raw = RawArc(*beta1, *beta2, E);
  if (!raw) return std::nullopt;
  return DoubleRoundedDistance(*raw);
}

// The rest of the computation, from one value of C.
template <bool kWithBearing>
std::optional<EllipsePath> FromCentralCosine(const Pair& pair, Bounded C) {
  const auto S = CentralSine(C);
  if (!S) return std::nullopt;
  const auto sigma = Quadrant(*S, C, true);
  if (!sigma) return std::nullopt;
  const SineCosine central = SinCosOfQuadrant(*S, C, *sigma);

  float degrees = 0;
  if constexpr (kWithBearing) {
    const auto bearing = Bearing(pair, central);
    if (!bearing) return std::nullopt;
    degrees = *bearing;
  }

  // The reference exchanges the stations when L1 >= L2.
  bool exchange = true;
  if (!pair.sameLat) {
    const auto above = Greater(pair.g1.L, pair.g2.L, true);
    if (!above) return std::nullopt;
    exchange = *above;
  }
  const auto distance = exchange ? ArcLength(pair.g2, pair.g1, *sigma, central, pair.opposite)
                                 : ArcLength(pair.g1, pair.g2, *sigma, central, pair.opposite);
  if (!distance) return std::nullopt;
  return EllipsePath{*distance, degrees};
}

bool SameBits(const EllipsePath& a, const EllipsePath& b) {
  return std::bit_cast<std::uint32_t>(a.distance) == std::bit_cast<std::uint32_t>(b.distance) &&
         std::bit_cast<std::uint32_t>(a.bearing) == std::bit_cast<std::uint32_t>(b.bearing);
}

// The rest of the computation once the stations are known.
template <bool kWithBearing>
std::optional<EllipsePath> FromPair(const Pair& pair) {
  // Where the reference's C may be either of two doubles, both must lead to
  // the same results.
  const Choices C = CentralCosine(pair);
  const auto path = FromCentralCosine<kWithBearing>(pair, C.first);
  if (!path || !C.second) return path;
  const auto other = FromCentralCosine<kWithBearing>(pair, *C.second);
  if (!other || !SameBits(*path, *other)) return std::nullopt;
  return path;
}

// Every angle below then stays within the sine's reach of 16: the
// longitude gap within 8, the node and the arc within 2 pi.
bool WithinReach(double lat1, double lon1, double lat2, double lon2) {
  return std::fabs(lat1) <= kWidestInput && std::fabs(lon1) <= kWidestInput &&
         std::fabs(lat2) <= kWidestInput && std::fabs(lon2) <= kWidestInput;
}

// Flattened: with every step inlined the values stay in registers across the
// library calls far more often, which saves about a fifth of the time.
template <bool kWithBearing>
[[gnu::flatten]] std::optional<EllipsePath> FastEllipse(double lat1, double lon1, double lat2,
                                                        double lon2) {
  if (!WithinReach(lat1, lon1, lat2, lon2)) return std::nullopt;
  // Equal and opposite latitudes give equal and opposite geocentric ones in
  // both evaluations, which the bounds alone would not show.
  const bool sameLat = lat1 == lat2;
  const bool opposite = lat2 == -lat1;
  const auto g1 = GeocentricOf(lat1);
  if (!g1) return std::nullopt;
  const auto g2 = sameLat ? g1 : opposite ? Mirrored(*g1) : GeocentricOf(lat2);
  if (!g2) return std::nullopt;
  return FromPair<kWithBearing>({*g1, *g2, LongitudeGapOf(lon1, lon2), sameLat, opposite});
}

// The stations of several pairs at a time: GeocentricOf and LongitudeGapOf
// in lanes, the same operations in the same order as theirs, so that each
// lane's values are the very doubles they give for its pair. A lane is
// settled where every decision those take is the one their usual course
// takes (no exact zeros, no open sign, no open comparison); the others,
// and everything after the stations, go pair by pair.
[[gnu::always_inline]] inline LaneMask LaneNonZero(BoundedLanes a) {
  return maths::Abs(a.v) > kSafety * a.e;
}

[[gnu::always_inline]] inline LaneMask LaneSignSettled(BoundedLanes a) {
  return a.e == 0 || LaneNonZero(a);
}

// OverShrunk.
[[gnu::always_inline]] inline Lanes LaneOverShrunk(Lanes numerator, Lanes c, Lanes d) {
  const Lanes inverse = 1 / c;
  return d <= c / 2 ? numerator * inverse * (1 + 2 * d * inverse) : Lanes{} + kUnbounded;
}

struct GeocentricLanes {
  BoundedLanes L;
  SineCosineLanes p;
  LaneMask settled;
};

// GeocentricOf: the sine and cosine, Quadrant on its usual course (y and x
// not both near zero, y's sign settled, steep or not settled, x's sign
// settled) and SinCosOfQuadrant with r2 > 0.
[[gnu::always_inline]] inline GeocentricLanes LaneGeocentricOf(Lanes lat) {
  const auto [sinLat, cosLat] = maths::SinCosOf(lat);
  const SineCosineLanes a = Within(sinLat, cosLat, Lanes{});
  // Exact(kQSingle) * a.sin, then held.
  const double k = kQSingle;
  const Lanes ky = k * a.sin.v;
  const BoundedLanes y =
      Held({ky, std::fabs(k) * a.sin.e + maths::Abs(a.sin.v) * 0 + 0 * a.sin.e + Rounding(ky)},
           maths::Abs(k * a.sin.v));
  const BoundedLanes x = Held(a.cos, maths::Abs(a.cos.v));

  LaneMask settled = (LaneNonZero(y) || LaneNonZero(x)) && LaneSignSettled(y) &&
                     LaneSignSettled(x) && !(y.v == 0 && y.e == 0 && x.v == 0 && x.e == 0);
  const BoundedLanes ay{maths::Abs(y.v), y.e};
  const BoundedLanes ax{maths::Abs(x.v), x.e};
  // Greater(ay, ax).
  const Lanes gapV = ay.v - ax.v;
  const BoundedLanes gap{gapV, ay.e + ax.e + Rounding(gapV)};
  const LaneMask bothExact = ay.e == 0 && ax.e == 0;
  const LaneMask steep = bothExact ? ay.v > ax.v : gap.v > 0;
  settled = settled && (bothExact || LaneNonZero(gap));

  const BoundedLanes num{steep ? ax.v : ay.v, steep ? ax.e : ay.e};
  const BoundedLanes den{steep ? ay.v : ax.v, steep ? ay.e : ax.e};
  const Lanes q = num.v / den.v;
  const Lanes qError = LaneOverShrunk(num.e + q * den.e, den.v, den.e) + Rounding(q);
  // Unsettled lanes may hold anything: the arctangent sees 0 there.
  const Lanes t = maths::ArctangentOf(settled ? q : Lanes{});
  Lanes r = steep ? SinglePi / 2 - t : t;
  Lanes e = qError + kLibm * t + (steep ? Rounding(r) : Lanes{});
  const Lanes behind = SinglePi - r;
  r = x.v < 0 ? behind : r;
  e = x.v < 0 ? e + Rounding(behind) : e;
  r = y.v < 0 ? -r : r;
  const BoundedLanes L = Held({r, e}, maths::Abs(r));

  // SinCosOfQuadrant(y, x, L).
  const Lanes r2 = x.v * x.v + y.v * y.v;
  settled = settled && r2 > 0;
  const LaneMask steepGap = maths::Abs(y.v) > maths::Abs(x.v);
  const Lanes gapSin = steepGap  ? Lanes{} + kHalfGap.sin
                       : x.v < 0 ? Lanes{} + kWholeGap.sin
                                 : Lanes{} + kNoGap.sin;
  const Lanes gapCos = steepGap  ? Lanes{} + kHalfGap.cos
                       : x.v < 0 ? Lanes{} + kWholeGap.cos
                                 : Lanes{} + kNoGap.cos;
  const Lanes signedSin = y.v < 0 ? -gapSin : gapSin;
  const Lanes inverse = 1 / maths::Sqrt(settled ? r2 : Lanes{} + 1);
  const Lanes s = (y.v * gapCos + x.v * signedSin) * inverse;
  const Lanes c = (x.v * gapCos - y.v * signedSin) * inverse;
  const Lanes drift = L.e * L.e / 2;
  const Lanes aY = maths::Abs(y.v);
  const Lanes aX = maths::Abs(x.v);
  return {L,
          {{s, maths::Abs(c) * L.e + drift + kFormulaError * (aY + aX * gapSin) * inverse},
           {c, maths::Abs(s) * L.e + drift + kFormulaError * (aX + aY * gapSin) * inverse}},
          settled};
}

[[gnu::always_inline]] inline Geocentric LaneOf(const GeocentricLanes& g, std::size_t i) {
  return {{g.L.v[i], g.L.e[i]}, {{g.p.sin.v[i], g.p.sin.e[i]}, {g.p.cos.v[i], g.p.cos.e[i]}}};
}

// The pairs of `pairs` from `first`, LaneCount of them (the last repeated
// where fewer are left), through the faster evaluation.
template <bool kWithBearing>
[[gnu::always_inline]] inline std::size_t PathLanes(std::span<const RadianPair> pairs,
                                                    std::span<std::optional<EllipsePath>> paths,
                                                    std::size_t first) {
  Lanes lat1, lon1, lat2, lon2;
  for (std::size_t i = 0; i < LaneCount; ++i) {
    const RadianPair& p = pairs[std::min(first + i, pairs.size() - 1)];
    lat1[i] = p.lat1;
    lon1[i] = p.lon1;
    lat2[i] = p.lat2;
    lon2[i] = p.lon2;
  }
  const LaneMask reach = maths::Abs(lat1) <= kWidestInput && maths::Abs(lon1) <= kWidestInput &&
                         maths::Abs(lat2) <= kWidestInput && maths::Abs(lon2) <= kWidestInput;
  const GeocentricLanes g1 = LaneGeocentricOf(reach ? lat1 : Lanes{});
  const GeocentricLanes g2 = LaneGeocentricOf(reach ? lat2 : Lanes{});
  // LongitudeGapOf.
  const Lanes hi = lon1 - lon2;
  const Lanes bPart = hi - lon1;
  const Lanes lo = (lon1 - (hi - bPart)) + (-lon2 - bPart);
  const auto [sinGap, cosGap] = maths::SinCosOf(reach ? hi : Lanes{});
  const SineCosineLanes gapSinCos = Within(sinGap, cosGap, maths::Abs(lo));

  std::size_t alone = 0;
  for (std::size_t i = 0; i < LaneCount && first + i < pairs.size(); ++i) {
    const RadianPair& p = pairs[first + i];
    const bool sameLat = p.lat1 == p.lat2;
    const bool opposite = p.lat2 == -p.lat1;
    if (!reach[i] || !g1.settled[i] || !(sameLat || opposite || g2.settled[i])) {
      paths[first + i] = FastEllipse<kWithBearing>(p.lat1, p.lon1, p.lat2, p.lon2);
      ++alone;
      continue;
    }
    const Geocentric one = LaneOf(g1, i);
    const Geocentric two = sameLat ? one : opposite ? Mirrored(one) : LaneOf(g2, i);
    const LongitudeGap gap{
        hi[i],
        lo[i],
        {{gapSinCos.sin.v[i], gapSinCos.sin.e[i]}, {gapSinCos.cos.v[i], gapSinCos.cos.e[i]}}};
    paths[first + i] = FromPair<kWithBearing>({one, two, gap, sameLat, opposite});
  }
  return alone;
}

template <bool kWithBearing>
[[gnu::flatten]] std::size_t PathsBySse2(std::span<const RadianPair> pairs,
                                         std::span<std::optional<EllipsePath>> paths) {
  std::size_t alone = 0;
  for (std::size_t first = 0; first < pairs.size(); first += LaneCount)
    alone += PathLanes<kWithBearing>(pairs, paths, first);
  return alone;
}

template <bool kWithBearing>
[[gnu::flatten, gnu::target("avx2")]] std::size_t PathsByAvx2(
    std::span<const RadianPair> pairs, std::span<std::optional<EllipsePath>> paths) {
  std::size_t alone = 0;
  for (std::size_t first = 0; first < pairs.size(); first += LaneCount)
    alone += PathLanes<kWithBearing>(pairs, paths, first);
  return alone;
}

}  // namespace

std::optional<EllipsePath> FastGreatEllipsePath(double lat1, double lon1, double lat2,
                                                double lon2) {
  return FastEllipse<true>(lat1, lon1, lat2, lon2);
}

std::optional<EllipsePath> FastGreatEllipseDistance(double lat1, double lon1, double lat2,
                                                    double lon2) {
  return FastEllipse<false>(lat1, lon1, lat2, lon2);
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

std::size_t FastGreatEllipsePaths(std::span<const RadianPair> pairs, bool withBearing,
                                  std::span<std::optional<EllipsePath>> paths, LaneSet lanes) {
  if (lanes == LaneSet::Avx2 || (lanes == LaneSet::Best && HasAvx2()))
    return withBearing ? PathsByAvx2<true>(pairs, paths) : PathsByAvx2<false>(pairs, paths);
  return withBearing ? PathsBySse2<true>(pairs, paths) : PathsBySse2<false>(pairs, paths);
}

std::optional<PathStart> FastBeginPathResult(const Position& home) {
  const double lat = ArcSecondsToRadians(home.lat);
  const double lon = ArcSecondsToRadians(home.lon);
  const Position antipode = AntipodeOf(home);
  // Only the distance of this run is used.
  const auto half = FastGreatEllipseDistance(lat, lon, ArcSecondsToRadians(antipode.lat),
                                             ArcSecondsToRadians(antipode.lon));
  if (!half) return std::nullopt;
  return PathStart{lat, lon, CircuitFromHalf(half->distance)};
}

std::optional<PathResult> FastFinishPathResult(const PathStart& home, const Position& dx) {
  const auto path = FastEllipse<true>(home.latRadians, home.lonRadians, ArcSecondsToRadians(dx.lat),
                                      ArcSecondsToRadians(dx.lon));
  if (!path) return std::nullopt;
  return PathResultFrom(home, *path);
}

}  // namespace qth
