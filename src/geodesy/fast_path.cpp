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
// Lanes, several such at a time. Every step below written for V is the same
// operations in the same order for a double and for Lanes, so that each
// lane holds the very bits of one at a time; a decision is a bool for a
// double and a mask for Lanes.
template <class V>
struct BoundedOf {
  V v{};
  V e{};
};
using Bounded = BoundedOf<double>;
using BoundedLanes = BoundedOf<Lanes>;
template <class V>
using MaskOf = std::conditional_t<maths::IsLanes<V>, LaneMask, bool>;

[[gnu::always_inline]] inline bool Any(bool m) {
  return m;
}
[[gnu::always_inline]] inline bool Any(LaneMask m) {
  return maths::AnyLane(m);
}

// A constant in every lane.
template <class V>
[[gnu::always_inline]] inline V Broadcast(double x) {
  if constexpr (maths::IsLanes<V>)
    return Lanes{} + x;
  else
    return x;
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Select(MaskOf<V> m, BoundedOf<V> a, BoundedOf<V> b) {
  return {m ? a.v : b.v, m ? a.e : b.e};
}

template <class V>
[[gnu::always_inline]] inline V Rounding(V v) {
  return kHalfUlp * maths::Abs(v);
}

Bounded Exact(double v) {
  return {v, 0};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Exactly(V v) {
  return {v, V{}};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> ExactOf(double v) {
  return {Broadcast<V>(v), V{}};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> operator-(BoundedOf<V> a) {
  return {-a.v, a.e};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> operator+(BoundedOf<V> a, BoundedOf<V> b) {
  const V v = a.v + b.v;
  return {v, a.e + b.e + Rounding(v)};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> operator-(BoundedOf<V> a, BoundedOf<V> b) {
  const V v = a.v - b.v;
  return {v, a.e + b.e + Rounding(v)};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> operator*(BoundedOf<V> a, BoundedOf<V> b) {
  const V v = a.v * b.v;
  return {v, maths::Abs(a.v) * b.e + maths::Abs(b.v) * a.e + a.e * b.e + Rounding(v)};
}

// A bound on numerator / (c - d), for 0 <= d <= c / 2, with one reciprocal:
// 1 / (c - d) <= (1 + 2 d / c) / c there.
template <class V>
[[gnu::always_inline]] inline V OverShrunk(V numerator, V c, V d) {
  const V inverse = 1 / c;
  return d <= c / 2 ? numerator * inverse * (1 + 2 * d * inverse) : Broadcast<V>(kUnbounded);
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> operator/(BoundedOf<V> a, BoundedOf<V> b) {
  const V v = a.v / b.v;
  // |a'/b' - a/b| <= (|a' - a| + |a/b| |b' - b|) / |b'|
  return {v, OverShrunk(a.e + maths::Abs(v) * b.e, maths::Abs(b.v), b.e) + Rounding(v)};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Abs(BoundedOf<V> a) {
  return {maths::Abs(a.v), a.e};
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Sqrt(BoundedOf<V> a) {
  const V v = maths::Sqrt(a.v);
  // |sqrt x - sqrt y| <= |x - y| / (sqrt x + sqrt y), and <= sqrt |x - y|;
  // the first is the smaller where x > |x - y|.
  const V drift = a.v > a.e ? a.e / v : maths::Sqrt(a.e);
  return {v, drift + Rounding(v)};
}

// The reference rounds the value of an extended expression, whose terms add
// up to `terms` in magnitude, to double.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Held(BoundedOf<V> a, V terms) {
  return {a.v, a.e + Rounding(a.v) + kExtended * terms};
}

// The larger bound of two values either of which the reference may hold.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> EitherOf(BoundedOf<V> a, BoundedOf<V> b) {
  const V apart = maths::Abs(a.v - b.v) + b.e;
  return {a.v, a.e < apart ? apart : a.e};
}

template <class V>
[[gnu::always_inline]] inline MaskOf<V> ExactZero(BoundedOf<V> a) {
  return a.v == 0 && a.e == 0;
}

// Zero neither here nor in the reference.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> NonZero(BoundedOf<V> a) {
  return maths::Abs(a.v) > kSafety * a.e;
}

// Of the same sign here and in the reference (zero counting as positive).
template <class V>
[[gnu::always_inline]] inline MaskOf<V> SignSettled(BoundedOf<V> a) {
  return a.e == 0 || NonZero(a);
}

// On the usual course of a decision, `settled` keeps whether every
// decision so far is the same here and in the reference: a > b (or
// a >= b) where both are exact, by their gap otherwise.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> GreaterCourse(BoundedOf<V> a, BoundedOf<V> b, bool orEqual,
                                                      MaskOf<V>& settled) {
  const MaskOf<V> bothExact = a.e == 0 && b.e == 0;
  const BoundedOf<V> gap = a - b;
  settled = settled && (bothExact || NonZero(gap));
  return bothExact ? (orEqual ? a.v >= b.v : a.v > b.v) : gap.v > 0;
}

// a > b (or a >= b), where that is the same here and in the reference.
std::optional<bool> Greater(Bounded a, Bounded b, bool orEqual = false) {
  bool settled = true;
  const bool greater = GreaterCourse(a, b, orEqual, settled);
  if (!settled) return std::nullopt;
  return greater;
}

// A float held in a double, or in each lane.
using FloatLanes = float __attribute__((vector_size(LaneCount * sizeof(float))));

template <class V>
[[gnu::always_inline]] inline V ToFloat(V x) {
  if constexpr (maths::IsLanes<V>)
    return __builtin_convertvector(__builtin_convertvector(x, FloatLanes), Lanes);
  else
    return static_cast<float>(x);
}

template <class V>
[[gnu::always_inline]] inline MaskOf<V> SameBits(V a, V b) {
  if constexpr (maths::IsLanes<V>)
    return __builtin_bit_cast(LaneMask, a) == __builtin_bit_cast(LaneMask, b);
  else
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The float that every value within the bound rounds to, where there is
// one (else `settled` is cleared). With `extended` the reference's value is
// a long double rather than a double; the widening covers the rounding of
// our interval's ends.
template <class V>
[[gnu::always_inline]] inline V OneFloatCourse(BoundedOf<V> a, bool extended, MaskOf<V>& settled) {
  const V reach = kSafety * a.e + (extended ? kUlp * maths::Abs(a.v) : V{});
  const V low = ToFloat(a.v - reach);
  const V high = ToFloat(a.v + reach);
  settled = settled && reach < kWidestBound && SameBits(low, high);
  return low;
}

std::optional<float> OneFloat(Bounded a, bool extended = false) {
  bool settled = true;
  const double low = OneFloatCourse(a, extended, settled);
  if (!settled) return std::nullopt;
  return static_cast<float>(low);
}

// The exact rounding error of a + b, rounded to `sum`.
template <class V>
[[gnu::always_inline]] inline V SumError(V a, V b, V sum) {
  const V bPart = sum - a;
  return (a - (sum - bPart)) + (b - bPart);
}

template <class V>
struct SineCosineOf {
  BoundedOf<V> sin, cos;
};
using SineCosine = SineCosineOf<double>;
using SineCosineLanes = SineCosineOf<Lanes>;

template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> Select(MaskOf<V> m, const SineCosineOf<V>& a,
                                                     const SineCosineOf<V>& b) {
  return {Select<V>(m, a.sin, b.sin), Select<V>(m, a.cos, b.cos)};
}

// The sine s and cosine c of an angle known to within `reach`: over that
// interval the sine moves by at most |cos| reach + reach^2 / 2.
template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> Within(V s, V c, V reach) {
  const V drift = reach * reach / 2;
  return {{s, maths::Abs(c) * reach + drift + kLibm * maths::Abs(s)},
          {c, maths::Abs(s) * reach + drift + kLibm * maths::Abs(c)}};
}

template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> SinCosWithin(V angle, V reach) {
  const auto [s, c] = maths::SinCosOf(angle);
  return Within(s, c, reach);
}

SineCosine SinCosOf(Bounded a) {
  return SinCosWithin(a.v, a.e);
}

// An angle as hi + lo, lo a correction of a few ulps, within e of the exact
// angle.
template <class V>
struct SplitAngleOf {
  V hi, lo, e;
};
using SplitAngle = SplitAngleOf<double>;

// (hi + lo) less a multiple of pi, kept exactly but for the last roundings.
template <class V>
[[gnu::always_inline]] inline SplitAngleOf<V> LessHalfTurns(V hi, V lo, V halfTurns) {
  const V byHi = halfTurns * kPiHi;
  const V byLo = halfTurns * kPiLo;
  const V h = hi - byHi;
  const V tail = lo - byLo;
  const V l = SumError(hi, -byHi, h) + tail;
  return {h, l, maths::Abs(halfTurns) * kPiError + Rounding(tail) + Rounding(l)};
}

// sin((hi + lo) / 2) with a bound on its own error.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> HalfSineOf(SplitAngleOf<V> x) {
  const V h = x.hi / 2;
  const V l = x.lo / 2;
  // h - h^3 / 6 + h^5 / 120 + l below 2^-11: the series' rest, the roundings
  // inside the correction and the l (cos h - 1) left out are each below
  // 2^-73 of it.
  const MaskOf<V> small = maths::Abs(h) < kSmallHalfAngle;
  const V h2 = h * h;
  const V series = h + (l + h * h2 * (-1.0 / 6 + h2 / 120));
  const BoundedOf<V> near{series, Rounding(series) + kSmallSeriesError * maths::Abs(series)};
  if (!Any(!small)) return near;
  const auto [s, c] = maths::SinCosOf(h);
  const V half = s + c * l;  // to first order in lo
  const BoundedOf<V> far{half, kLibm * maths::Abs(s) + (kLibm + kHalfUlp) * maths::Abs(c * l) +
                                   l * l / 2 + Rounding(half)};
  return Select<V>(small, near, far);
}

// 1 - cos x = 2 sin^2(x / 2), accurate relative to itself where x is small,
// which 1 - cos x computed as it stands is not.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Versine(SplitAngleOf<V> x) {
  const MaskOf<V> none = x.hi == 0 && x.lo == 0 && x.e == 0;
  const auto [half, halfError] = HalfSineOf(x);
  const V v = 2 * (half * half);
  const V own =
      2 * (2 * maths::Abs(half) * halfError + halfError * halfError + Rounding(half * half));
  // Its slope |sin x| is at most 2 |sin(x / 2)|.
  const V drift = x.e * (2 * (maths::Abs(half) + halfError) + x.e);
  return Select<V>(none, BoundedOf<V>{}, {v, own + drift});
}

// QuadrantAngle with its bound, where y and x are neither both exact zeros
// nor both near zero, and the sign of y and which is the larger are
// settled. A component known to be non-negative in both evaluations skips
// its sign test.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> QuadrantCourse(BoundedOf<V> y, BoundedOf<V> x,
                                                          bool yNonNegative, bool xNonNegative,
                                                          MaskOf<V>& settled) {
  // Both zero in the reference is ruled out once one of them is not.
  settled = settled && !(ExactZero(y) && ExactZero(x)) && (NonZero(y) || NonZero(x));
  if (!yNonNegative) settled = settled && SignSettled(y);
  const BoundedOf<V> ay = Abs(y);
  const BoundedOf<V> ax = Abs(x);
  // The two branches differ by the gap between SinglePi / 2 and a true
  // quarter turn, so the choice must agree.
  const MaskOf<V> steep = GreaterCourse(ay, ax, false, settled);
  const BoundedOf<V> num = Select<V>(steep, ax, ay);
  const BoundedOf<V> den = Select<V>(steep, ay, ax);
  const V q = num.v / den.v;
  // The arctangent's slope is at most 1.
  const V qError = OverShrunk(num.e + q * den.e, den.v, den.e) + Rounding(q);
  // Unsettled lanes may hold anything: the arctangent sees 0 there.
  const V t = maths::ArctangentOf(settled ? q : V{});
  V r = steep ? SinglePi / 2 - t : t;
  V e = qError + kLibm * t + (steep ? Rounding(r) : V{});
  if (!xNonNegative) {
    const V behind = SinglePi - r;
    e = x.v < 0 ? e + Rounding(behind) : e;
    r = x.v < 0 ? behind : r;
  }
  if (!yNonNegative) r = y.v < 0 ? -r : r;
  const BoundedOf<V> angle = Held<V>({r, e}, maths::Abs(r));
  if (xNonNegative) return angle;
  // Where the sign of x is open, a steep angle lies within atan(|x| / |y|)
  // of a quarter turn whichever it is. (The reference meets this in the run
  // to the antipode, where the sign of its x is rounding noise.)
  const MaskOf<V> open = !SignSettled(x);
  if (!Any(open)) return angle;
  settled = settled && (steep || !open);
  const V quarter = y.v < 0 ? Broadcast<V>(-SinglePi / 2) : Broadcast<V>(SinglePi / 2);
  const BoundedOf<V> near =
      Held<V>({quarter, OverShrunk(ax.v + ax.e, ay.v, ay.e)}, Broadcast<V>(SinglePi / 2));
  return Select<V>(open, near, angle);
}

// QuadrantAngle with its bound, or nothing where one of its decisions is
// open.
std::optional<Bounded> Quadrant(Bounded y, Bounded x, bool yNonNegative = false,
                                bool xNonNegative = false) {
  if (ExactZero(y) && ExactZero(x)) return Bounded{SinglePi / 2, 0};
  bool settled = true;
  const Bounded angle = QuadrantCourse(y, x, yNonNegative, xNonNegative, settled);
  if (!settled) return std::nullopt;
  return angle;
}

// The sine and cosine of QuadrantAngle(y, x) from y and x themselves,
// saving a call to sincos. The angle is atan2(y, x) + sign(y) g, g being
// none, half or all of the gap between SinglePi and pi as the branch uses
// SinglePi / 2 or SinglePi; so its sine is (y cos g + sign(y) x sin g) / r,
// r = |(x, y)|, and the bound of the angle bounds how far the reference's
// angle lies from it. Our own roundings, with those of the constants, come
// to under 4 roundings of the sum of the terms' magnitudes: half of one for
// each product and each constant, for the sum and for the last product, 1.75
// for 1 / r. Its usual course has r > 0 and the sign of x settled; where x
// has no settled sign, and so the branch is not known, DoubleSinCosOf serves.
struct Gap {
  double sin, cos;
};
constexpr Gap kNoGap{0, 1};
constexpr Gap kHalfGap{0x1.777a5cf72ceccp-25, 0x1.ffffffffffff7p-1};  // within half an ulp
constexpr Gap kWholeGap{0x1.777a5cf72cec6p-24, 0x1.fffffffffffdep-1};
constexpr double kFormulaError = 4 * kHalfUlp;

template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> SinCosOfQuadrantCourse(BoundedOf<V> y, BoundedOf<V> x,
                                                                     BoundedOf<V> angle,
                                                                     MaskOf<V>& settled) {
  const V r2 = x.v * x.v + y.v * y.v;
  settled = settled && r2 > 0 && SignSettled(x);
  const V ay = maths::Abs(y.v);
  const V ax = maths::Abs(x.v);
  const MaskOf<V> steep = ay > ax;
  const MaskOf<V> behind = x.v < 0;
  const V gapSin = steep    ? Broadcast<V>(kHalfGap.sin)
                   : behind ? Broadcast<V>(kWholeGap.sin)
                            : Broadcast<V>(kNoGap.sin);
  const V gapCos = steep    ? Broadcast<V>(kHalfGap.cos)
                   : behind ? Broadcast<V>(kWholeGap.cos)
                            : Broadcast<V>(kNoGap.cos);
  const V signedSin = y.v < 0 ? -gapSin : gapSin;
  const V inverse = 1 / maths::Sqrt(r2);
  const V s = (y.v * gapCos + x.v * signedSin) * inverse;
  const V c = (x.v * gapCos - y.v * signedSin) * inverse;
  const V drift = angle.e * angle.e / 2;
  return {{s, maths::Abs(c) * angle.e + drift + kFormulaError * (ay + ax * gapSin) * inverse},
          {c, maths::Abs(s) * angle.e + drift + kFormulaError * (ax + ay * gapSin) * inverse}};
}

SineCosine SinCosOfQuadrant(Bounded y, Bounded x, Bounded angle) {
  bool settled = true;
  const SineCosine p = SinCosOfQuadrantCourse(y, x, angle, settled);
  return settled ? p : SinCosOf(angle);
}

// The last steps from single-precision values, in double precision where
// the reference works in extended; each gives the same float.

// The largest whole number not above y, exactly: y rounded to a whole number
// by adding and taking away 2^52 (below 2^51 in magnitude; beyond, y is
// whole already), less one where that went up; a zero keeps its sign.
template <class V>
[[gnu::always_inline]] inline V Floor(V y) {
  const V nearest = y >= 0 ? (y + 0x1p52) - 0x1p52 : (y - 0x1p52) + 0x1p52;
  const V down = nearest > y ? nearest - 1 : nearest;
  return maths::Abs(y) < 0x1p51 && y != 0 ? down : y;
}

// 2 SinglePi + b, for a float b in (-SinglePi, 0): exact in double unless
// |b| < 2^-27, and then it rounds to the float 2 SinglePi either way.
template <class V>
[[gnu::always_inline]] inline V DoubleNormalisedBearing(V bearing) {
  return bearing < 0 ? ToFloat(2 * SinglePi + bearing) : bearing;
}

// raw * 10 + 0.5 is exact in double, or (for |raw| < 2^-24) cannot round
// across a whole number. n / 10 then rounds to the same float from double as
// from extended: its binary digits repeat 0011 and never run into a
// midpoint, unless n / 10 is itself a float.
template <class V>
[[gnu::always_inline]] inline V DoubleRoundedDistance(V raw) {
  return ToFloat(Floor(raw * 10 + 0.5) / 10);
}

// b * 180 is exact, and for a float b not on a whole degree the quotient
// lies at least 2^-23 / pi (for b >= 1; relatively as far below that) from
// every whole number, far beyond its rounding to double.
template <class V>
[[gnu::always_inline]] inline V DoubleWholeDegrees(V bearing) {
  return ToFloat(Floor(bearing * 180 / SinglePi));
}

// An angle from its sine and cosine with the tangent scaled by k (a float),
// settled to float: the geocentric and parametric angles.
template <class V>
[[gnu::always_inline]] inline V ScaledAngleCourse(const SineCosineOf<V>& a, V k,
                                                  MaskOf<V>& settled) {
  const BoundedOf<V> y = Held(Exactly(k) * a.sin, maths::Abs(k * a.sin.v));
  const BoundedOf<V> x = Held(a.cos, maths::Abs(a.cos.v));
  return OneFloatCourse(QuadrantCourse(y, x, false, false, settled), false, settled);
}

std::optional<float> ScaledAngle(SineCosine a, float k) {
  const Bounded y = Held(Exact(k) * a.sin, std::fabs(k * a.sin.v));
  const Bounded x = Held(a.cos, std::fabs(a.cos.v));
  const auto angle = Quadrant(y, x);
  if (!angle) return std::nullopt;
  return OneFloat(*angle);
}

// A station's geocentric latitude with its sine and cosine.
template <class V>
struct GeocentricOf {
  BoundedOf<V> L;
  SineCosineOf<V> p;
};
using Geocentric = GeocentricOf<double>;

template <class V>
[[gnu::always_inline]] inline GeocentricOf<V> Select(MaskOf<V> m, const GeocentricOf<V>& a,
                                                     const GeocentricOf<V>& b) {
  return {Select<V>(m, a.L, b.L), Select<V>(m, a.p, b.p)};
}

// The geocentric latitude's flattened tangent, as y and x.
template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> FlattenedOf(V lat) {
  const SineCosineOf<V> a = SinCosWithin(lat, V{});
  const double k = kQSingle;
  return {Held(ExactOf<V>(k) * a.sin, maths::Abs(k * a.sin.v)), Held(a.cos, maths::Abs(a.cos.v))};
}

template <class V>
[[gnu::always_inline]] inline GeocentricOf<V> GeocentricCourse(V lat, MaskOf<V>& settled) {
  const auto [y, x] = FlattenedOf(lat);
  const BoundedOf<V> L = QuadrantCourse(y, x, false, false, settled);
  return {L, SinCosOfQuadrantCourse(y, x, L, settled)};
}

std::optional<Geocentric> GeocentricAt(double lat) {
  const auto [y, x] = FlattenedOf(lat);
  const auto L = Quadrant(y, x);
  if (!L) return std::nullopt;
  return Geocentric{*L, SinCosOfQuadrant(y, x, *L)};
}

// The station at the opposite latitude, exactly: both evaluations negate
// the sines and keep the cosines.
template <class V>
[[gnu::always_inline]] inline GeocentricOf<V> Mirrored(const GeocentricOf<V>& g) {
  return {-g.L, {-g.p.sin, g.p.cos}};
}

// The longitude difference lon1 - lon2, exactly as hi + lo.
template <class V>
struct LongitudeGapOf {
  V hi, lo;
  SineCosineOf<V> p;
};
using LongitudeGap = LongitudeGapOf<double>;

template <class V>
[[gnu::always_inline]] inline LongitudeGapOf<V> GapBetween(V lon1, V lon2) {
  const V hi = lon1 - lon2;
  const V lo = SumError(lon1, -lon2, hi);
  return {hi, lo, SinCosWithin(hi, maths::Abs(lo))};
}

// Every lane of a mask set.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> AllSet() {
  return V{} == 0;
}

// The next double up (step 1) or down (step -1) from a finite nonzero v.
template <class V>
[[gnu::always_inline]] inline V Neighbour(V v, int step) {
  const MaskOf<V> away = step > 0 ? v > 0 : !(v > 0);
  if constexpr (maths::IsLanes<V>) {
    const LaneMask bits = __builtin_bit_cast(LaneMask, v);
    return __builtin_bit_cast(Lanes, bits + (away ? LaneMask{} + 1 : LaneMask{} - 1));
  } else {
    return std::bit_cast<double>(std::bit_cast<std::int64_t>(v) + (away ? 1 : -1));
  }
}

// A value the reference holds as a double: known to within a bound, or one
// of at most two doubles, each exact (the second where `two`).
template <class V>
struct ChoicesOf {
  BoundedOf<V> first;
  V second;
  MaskOf<V> two;
};

// The doubles that values within e of hi + lo (hi = fl(hi + lo)) round to:
// hi alone, or hi and a neighbour where the interval crosses one midpoint.
template <class V>
[[gnu::always_inline]] inline ChoicesOf<V> RoundingsOf(SplitAngleOf<V> x) {
  const V up = Neighbour(x.hi, 1) - x.hi;
  const V down = x.hi - Neighbour(x.hi, -1);
  const V reach = kSafety * x.e;
  // Narrower than half the smaller gap, the interval crosses one midpoint at most.
  const MaskOf<V> wide = !(reach < (down < up ? down : up) / 4);
  const MaskOf<V> above = x.lo + reach >= up / 2;
  const MaskOf<V> below = reach - x.lo >= down / 2;
  return {Select<V>(wide, BoundedOf<V>{x.hi, maths::Abs(x.lo) + x.e + Rounding(x.hi)},
                    BoundedOf<V>{x.hi, V{}}),
          above ? x.hi + up : x.hi - down, !wide && (above || below)};
}

// The stations, as both evaluations below see them.
template <class V>
struct PairOf {
  GeocentricOf<V> g1, g2;
  LongitudeGapOf<V> gap;
  MaskOf<V> sameLat, opposite;
};
using Pair = PairOf<double>;

// C near -1 or +1, from 1 + C = 2 sin^2((L1 + L2) / 2) + (1 - cos(|dlon| - pi)) cos L1 cos L2
// or 1 - C = 2 sin^2((L1 - L2) / 2) + (1 - cos dlon) cos L1 cos L2, reduced by whole turns,
// as hi + lo within e. `spread` is the reference's own deviation before it
// rounds C to double.
template <class V>
[[gnu::always_inline]] inline SplitAngleOf<V> NearlyExtremeCosine(MaskOf<V> negative,
                                                                  const PairOf<V>& pair, V spread) {
  const GeocentricOf<V>& g1 = pair.g1;
  const GeocentricOf<V>& g2 = pair.g2;
  const LongitudeGapOf<V>& gap = pair.gap;
  const BoundedOf<V> cc = g1.p.cos * g2.p.cos;
  const BoundedOf<V> sum = Select<V>(pair.opposite, BoundedOf<V>{}, g1.L + g2.L);
  const BoundedOf<V> difference = Select<V>(pair.sameLat, BoundedOf<V>{}, g1.L - g2.L);
  const BoundedOf<V> first = Select<V>(negative, sum, difference);
  const MaskOf<V> flip = negative && gap.hi < 0;
  const V turns = gap.hi > kPiHi ? Broadcast<V>(2) : gap.hi < -kPiHi ? Broadcast<V>(-2) : V{};
  const SplitAngleOf<V> beyond = LessHalfTurns(flip ? -gap.hi : gap.hi, flip ? -gap.lo : gap.lo,
                                               negative ? Broadcast<V>(1) : turns);
  const BoundedOf<V> versed = Versine<V>({first.v, V{}, first.e}) + Versine(beyond) * cc;
  const V one = negative ? Broadcast<V>(-1) : Broadcast<V>(1);
  const V hi = one - one * versed.v;
  return {hi, SumError(one, -one * versed.v, hi), versed.e + spread};
}

// The cosine of the central angle, C = cos(lon1 - lon2) cos L1 cos L2 + sin L1 sin L2,
// in plain double precision, and the magnitudes of the reference's terms.
template <class V>
struct SumOf {
  BoundedOf<V> sum;
  V terms;
};

template <class V>
[[gnu::always_inline]] inline SumOf<V> PlainCentralCosine(const PairOf<V>& pair) {
  const BoundedOf<V> t1 = pair.gap.p.cos * pair.g1.p.cos * pair.g2.p.cos;
  const BoundedOf<V> t2 = pair.g1.p.sin * pair.g2.p.sin;
  // The reference forms lon1 - lon2 in extended precision, within 2^-64 of it.
  const V terms = maths::Abs(t1.v) + maths::Abs(t2.v) +
                  maths::Abs(pair.gap.hi * pair.gap.p.sin.v * pair.g1.p.cos.v * pair.g2.p.cos.v);
  return {t1 + t2, terms};
}

template <class V>
[[gnu::always_inline]] inline ChoicesOf<V> CentralCosine(const PairOf<V>& pair) {
  const auto [sum, terms] = PlainCentralCosine(pair);
  const ChoicesOf<V> plain{Held(sum, terms), V{}, V{} != 0};
  const MaskOf<V> extreme = maths::Abs(sum.v) > kNearlyOne;
  if (!Any(extreme)) return plain;
  const ChoicesOf<V> near = RoundingsOf(NearlyExtremeCosine(sum.v < 0, pair, kExtended * terms));
  return {Select<V>(extreme, near.first, plain.first), near.second, extreme && near.two};
}

// The sine of the central angle from its cosine, as the reference forms it:
// both evaluations round C^2 and the difference in extended precision.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> CentralSineCourse(BoundedOf<V> C, MaskOf<V>& settled) {
  V t, root;
  auto extended = [](double c, double& tOf, double& rootOf) {
    const Extended oneLessC2 = 1 - static_cast<Extended>(c) * c;
    tOf = static_cast<double>(oneLessC2);
    rootOf = oneLessC2 > 0 ? static_cast<double>(std::sqrt(oneLessC2)) : 0;
  };
  if constexpr (maths::IsLanes<V>) {
    for (std::size_t i = 0; i < LaneCount; ++i) {
      double tOf, rootOf;
      extended(C.v[i], tOf, rootOf);
      t[i] = tOf;
      root[i] = rootOf;
    }
  } else {
    extended(C.v, t, root);
  }
  const MaskOf<V> exact = C.e == 0;
  const V tError = (2 * maths::Abs(C.v) + C.e) * C.e +
                   4 * kExtendedRounding * (C.v * C.v + maths::Abs(t)) + Rounding(t);
  settled = settled && (exact || t > kSafety * tError);
  const V whole = maths::Sqrt(tError);
  const V relative = tError / maths::Sqrt(t);
  const V drift = relative < whole ? relative : whole;
  return Select<V>(exact, BoundedOf<V>{root, V{}},
                   BoundedOf<V>{root, drift + 2 * (kHalfUlp + kExtendedRounding) * root});
}

std::optional<Bounded> CentralSine(Bounded C) {
  bool settled = true;
  const Bounded S = CentralSineCourse(C, settled);
  if (!settled) return std::nullopt;
  return S;
}

// The initial direction from the first station: its eastward and northward
// components as the reference rounds them (it forms lon2 - lon1 in extended
// precision, within 2^-64 of it).
template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> BearingComponents(const PairOf<V>& pair,
                                                                const SineCosineOf<V>& central) {
  const GeocentricOf<V>& g1 = pair.g1;
  const GeocentricOf<V>& g2 = pair.g2;
  const LongitudeGapOf<V>& gap = pair.gap;
  const V cc = maths::Abs(g1.p.cos.v * g2.p.cos.v);
  const BoundedOf<V> eastward = -gap.p.sin * g2.p.cos * g1.p.cos;
  const BoundedOf<V> northward = g2.p.sin - g1.p.sin * central.cos;
  return {Held(eastward, maths::Abs(eastward.v) + maths::Abs(gap.hi * gap.p.cos.v) * cc),
          Held(northward, maths::Abs(g2.p.sin.v) + maths::Abs(g1.p.sin.v * central.cos.v))};
}

// In whole degrees, from the angle settled to float.
template <class V>
[[gnu::always_inline]] inline V BearingDegrees(V bearing) {
  return DoubleWholeDegrees(DoubleNormalisedBearing(bearing));
}

std::optional<float> Bearing(const Pair& pair, const SineCosine& central) {
  const auto [eastward, northward] = BearingComponents(pair, central);
  const auto angle = Quadrant(eastward, northward);
  if (!angle) return std::nullopt;
  const auto bearing = OneFloat(*angle);
  if (!bearing) return std::nullopt;
  return static_cast<float>(BearingDegrees<double>(*bearing));
}

// The node angle's components, y and x, from the lower station.
template <class V>
[[gnu::always_inline]] inline SineCosineOf<V> NodeComponents(const GeocentricOf<V>& lower,
                                                             const GeocentricOf<V>& upper,
                                                             BoundedOf<V> sigma,
                                                             const SineCosineOf<V>& central,
                                                             MaskOf<V> opposite) {
  const BoundedOf<V> nodeY =
      Held(lower.p.sin * central.sin, maths::Abs(lower.p.sin.v * central.sin.v));
  const V xTerms = maths::Abs(upper.p.sin.v) + maths::Abs(central.cos.v * lower.p.sin.v);
  const BoundedOf<V> plain = Held(upper.p.sin - central.cos * lower.p.sin, xTerms);
  if (!Any(opposite)) return {nodeY, plain};
  // sin L2 = -sin L1 exactly, so the component is -(1 + cos sigma) sin L1.
  SplitAngleOf<V> beyond = LessHalfTurns(sigma.v, V{}, Broadcast<V>(1));
  beyond.e += sigma.e;
  return {nodeY, Select<V>(opposite, Held(-(Versine(beyond) * lower.p.sin), xTerms), plain)};
}

// The node angle of the lower station, settled to float. Two points with no
// angle between them, one place or a few centimetres apart, take their node
// a quarter turn away; two distinct points on the equator take it anywhere:
// neither is on the usual course.
template <class V>
[[gnu::always_inline]] inline V NodeAngleCourse(const GeocentricOf<V>& lower,
                                                const GeocentricOf<V>& upper, BoundedOf<V> sigma,
                                                const SineCosineOf<V>& central, MaskOf<V> opposite,
                                                MaskOf<V>& settled) {
  const auto [nodeY, nodeX] = NodeComponents(lower, upper, sigma, central, opposite);
  settled = settled && NonZero(sigma) && !(ExactZero(nodeY) && ExactZero(nodeX));
  return OneFloatCourse(QuadrantCourse(nodeY, nodeX, false, false, settled), false, settled);
}

std::optional<float> NodeAngle(const Geocentric& lower, const Geocentric& upper, Bounded sigma,
                               const SineCosine& central, bool opposite) {
  const auto [nodeY, nodeX] = NodeComponents(lower, upper, sigma, central, opposite);
  if (ExactZero(sigma)) return static_cast<float>(SinglePi / 2);
  if (!NonZero(sigma)) return std::nullopt;
  if (ExactZero(nodeY) && ExactZero(nodeX)) return 0.0f;
  const auto angle = Quadrant(nodeY, nodeX);
  if (!angle) return std::nullopt;
  return OneFloat(*angle);
}

template <class V>
[[gnu::always_inline]] inline BoundedOf<V> Quotient(BoundedOf<V> sinL, BoundedOf<V> s) {
  const BoundedOf<V> q = sinL / s;
  return Held(q, maths::Abs(q.v));
}

// The sine of the great circle's inclination, from the station farther from
// the node; where the two are too close to tell apart, their quotients agree
// within the bound and either serves.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> InclinationSine(const GeocentricOf<V>& lower,
                                                           const GeocentricOf<V>& upper,
                                                           BoundedOf<V> s1, BoundedOf<V> s2) {
  MaskOf<V> told = AllSet<V>();
  const MaskOf<V> farther = GreaterCourse(Abs(s1), Abs(s2), false, told);
  const BoundedOf<V> fromLower = Quotient(lower.p.sin, s1);
  const BoundedOf<V> fromUpper = Quotient(upper.p.sin, s2);
  return Select<V>(told, Select<V>(farther, fromLower, fromUpper), EitherOf(fromUpper, fromLower));
}

// The steps of the arc length between its decisions.
template <class V>
struct ArcStart {
  SineCosineOf<V> node;  // of u1
  BoundedOf<V> s1, s2;
  V along, alongError, sinAlong, cosAlong;
};

// From the node angle u1: its sine and cosine, and u1 + sigma's. The
// reference takes s2 from the extended sum and beta2 from that sum rounded
// to double.
template <class V>
[[gnu::always_inline]] inline ArcStart<V> ArcStartOf(V u1, BoundedOf<V> sigma) {
  ArcStart<V> a;
  a.node = SinCosWithin(u1, V{});
  a.s1 = Held(a.node.sin, maths::Abs(a.node.sin.v));
  a.along = u1 + sigma.v;
  a.alongError = maths::Abs(SumError(u1, sigma.v, a.along)) + sigma.e;
  const auto [s, c] = maths::SinCosOf(a.along);
  a.sinAlong = s;
  a.cosAlong = c;
  const SineCosineOf<V> second = Within(s, c, a.alongError);
  a.s2 = Held(second.sin, maths::Abs(second.sin.v) + maths::Abs(a.along * second.cos.v));
  return a;
}

// The inclination's cosine from its sine P, as the reference rounds it.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> InclinationCosine(BoundedOf<V> P) {
  const BoundedOf<V> oneLessP2 = (ExactOf<V>(1) - P) * (ExactOf<V>(1) + P);
  const BoundedOf<V> w{maths::Abs(oneLessP2.v),
                       oneLessP2.e + kExtended * (P.v * P.v + maths::Abs(oneLessP2.v))};
  const BoundedOf<V> cosInclination = Sqrt(w) * ExactOf<V>(kBOverASingle);
  return Held(cosInclination, maths::Abs(cosInclination.v));
}

// The section's eccentricity E from the inclination I (a float), and the
// scale 1 / sqrt(1 - E) of its parametric angles.
template <class V>
struct EccentricityAndScale {
  BoundedOf<V> E, k;
};

template <class V>
[[gnu::always_inline]] inline EccentricityAndScale<V> EccentricityOf(V I) {
  const V sinIv = maths::SineOf(I);
  const BoundedOf<V> sinI{sinIv, kLibm * maths::Abs(sinIv)};
  const BoundedOf<V> E0 = sinI * sinI * ExactOf<V>(kOneLessQ);
  const BoundedOf<V> E = Held(E0, maths::Abs(E0.v));
  BoundedOf<V> k = ExactOf<V>(1) / Sqrt(ExactOf<V>(1) - E);
  k.e += kExtended * k.v;
  return {E, k};
}

// The raw arc length along the section ellipse, before its rounding to float.
template <class V>
[[gnu::always_inline]] inline BoundedOf<V> RawArcOf(V beta1, V beta2, BoundedOf<V> E) {
  const BoundedOf<V> span = Exactly(beta2) - Exactly(beta1);
  const BoundedOf<V> t1 = span * (ExactOf<V>(1) - E * ExactOf<V>(0.25));
  const V w2 = maths::SineOf(2 * beta2);
  const V w1 = maths::SineOf(2 * beta1);
  const BoundedOf<V> wave =
      BoundedOf<V>{w2, kLibm * maths::Abs(w2)} - BoundedOf<V>{w1, kLibm * maths::Abs(w1)};
  const BoundedOf<V> t2 = wave * (E * ExactOf<V>(0.125));
  BoundedOf<V> D = (t1 - t2) * ExactOf<V>(kEquatorialRadius);
  D.e += kExtended * kEquatorialRadius *
         (maths::Abs(t1.v) + maths::Abs(t2.v) + (maths::Abs(w1) + maths::Abs(w2)) * E.v);
  return D;
}

// The arc length from the lower station, once the geometry is known.
template <class V>
[[gnu::always_inline]] inline V ArcLengthCourse(const GeocentricOf<V>& lower,
                                                const GeocentricOf<V>& upper, BoundedOf<V> sigma,
                                                const SineCosineOf<V>& central, MaskOf<V> opposite,
                                                MaskOf<V>& settled) {
  const V u1 = NodeAngleCourse(lower, upper, sigma, central, opposite, settled);
  const ArcStart<V> a = ArcStartOf(u1, sigma);
  const BoundedOf<V> P = InclinationSine(lower, upper, a.s1, a.s2);
  const V I =
      OneFloatCourse(QuadrantCourse(P, InclinationCosine(P), false, true, settled), false, settled);
  const auto [E, k] = EccentricityOf(I);
  const V K2 = OneFloatCourse(k, true, settled);
  const V beta1 = ScaledAngleCourse(a.node, K2, settled);
  const V beta2 =
      ScaledAngleCourse(Within(a.sinAlong, a.cosAlong,
                               a.alongError + (kHalfUlp + kExtendedRounding) * maths::Abs(a.along)),
                        K2, settled);
  return DoubleRoundedDistance(OneFloatCourse(RawArcOf(beta1, beta2, E), true, settled));
}

std::optional<float> ArcLength(const Geocentric& lower, const Geocentric& upper, Bounded sigma,
                               const SineCosine& central, bool opposite) {
  const auto u1 = NodeAngle(lower, upper, sigma, central, opposite);
  if (!u1) return std::nullopt;
  const ArcStart<double> a = ArcStartOf<double>(*u1, sigma);
  const Bounded P = InclinationSine(lower, upper, a.s1, a.s2);
  const auto inclination = Quadrant(P, InclinationCosine(P), false, true);
  if (!inclination) return std::nullopt;
  const auto I = OneFloat(*inclination);
  if (!I) return std::nullopt;
  const auto [E, k] = EccentricityOf<double>(*I);
  const auto K2 = OneFloat(k, true);
  if (!K2) return std::nullopt;
  const auto beta1 = ScaledAngle(a.node, *K2);
  const auto beta2 =
      ScaledAngle(Within(a.sinAlong, a.cosAlong,
                         a.alongError + (kHalfUlp + kExtendedRounding) * std::fabs(a.along)),
                  *K2);
  if (!beta1 || !beta2) return std::nullopt;
  const auto raw = OneFloat(RawArcOf<double>(*beta1, *beta2, E), true);
  if (!raw) return std::nullopt;
  return static_cast<float>(DoubleRoundedDistance<double>(*raw));
}

// A path's distance and bearing, floats held in doubles or in each lane.
template <class V>
struct PathOf {
  V distance, bearing;
};

// The rest of the computation on its usual course, from C.
template <bool kWithBearing, class V>
[[gnu::always_inline]] inline PathOf<V> FromCentralCosineCourse(const PairOf<V>& pair,
                                                                BoundedOf<V> C,
                                                                MaskOf<V>& settled) {
  const BoundedOf<V> S = CentralSineCourse(C, settled);
  const BoundedOf<V> sigma = QuadrantCourse(S, C, true, false, settled);
  const SineCosineOf<V> central = SinCosOfQuadrantCourse(S, C, sigma, settled);
  V degrees{};
  if constexpr (kWithBearing) {
    const auto [eastward, northward] = BearingComponents(pair, central);
    degrees = BearingDegrees(
        OneFloatCourse(QuadrantCourse(eastward, northward, false, false, settled), false, settled));
  }
  // The reference exchanges the stations when L1 >= L2.
  MaskOf<V> told = settled;
  const MaskOf<V> above = GreaterCourse(pair.g1.L, pair.g2.L, true, told);
  settled = pair.sameLat ? settled : told;
  const MaskOf<V> exchange = pair.sameLat || above;
  const V distance =
      ArcLengthCourse(Select<V>(exchange, pair.g2, pair.g1), Select<V>(exchange, pair.g1, pair.g2),
                      sigma, central, pair.opposite, settled);
  return {distance, degrees};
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
  const ChoicesOf<double> C = CentralCosine(pair);
  const auto path = FromCentralCosine<kWithBearing>(pair, C.first);
  if (!path || !C.two) return path;
  const auto other = FromCentralCosine<kWithBearing>(pair, Exact(C.second));
  if (!other || !SameBits(*path, *other)) return std::nullopt;
  return path;
}

// Every angle below then stays within the sine's reach of 16: the
// longitude gap within 8, the node and the arc within 2 pi.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> WithinReach(V lat1, V lon1, V lat2, V lon2) {
  return maths::Abs(lat1) <= kWidestInput && maths::Abs(lon1) <= kWidestInput &&
         maths::Abs(lat2) <= kWidestInput && maths::Abs(lon2) <= kWidestInput;
}

// The whole evaluation on its usual course, for stations within reach:
// `settled` where every decision it takes is that course's; elsewhere the
// pair goes through every branch, one at a time, below.
template <bool kWithBearing, class V>
[[gnu::always_inline]] inline PathOf<V> PathCourse(V lat1, V lon1, V lat2, V lon2,
                                                   MaskOf<V>& settled) {
  // Equal and opposite latitudes give equal and opposite geocentric ones in
  // both evaluations, which the bounds alone would not show.
  const MaskOf<V> sameLat = lat1 == lat2;
  const MaskOf<V> opposite = lat2 == -lat1;
  const MaskOf<V> mirrored = sameLat || opposite;
  const GeocentricOf<V> g1 = GeocentricCourse(lat1, settled);
  GeocentricOf<V> g2 = Select<V>(sameLat, g1, Mirrored(g1));
  if (Any(!mirrored)) {
    MaskOf<V> alone = settled;
    g2 = Select<V>(mirrored, g2, GeocentricCourse(lat2, alone));
    settled = mirrored ? settled : alone;
  }
  const PairOf<V> pair{g1, g2, GapBetween(lon1, lon2), sameLat, opposite};
  // Where the reference's C may be either of two doubles, both must lead to
  // the same results.
  const ChoicesOf<V> C = CentralCosine(pair);
  const PathOf<V> path = FromCentralCosineCourse<kWithBearing>(pair, C.first, settled);
  if (!Any(C.two)) return path;
  MaskOf<V> both = settled;
  const PathOf<V> other = FromCentralCosineCourse<kWithBearing>(pair, Exactly(C.second), both);
  both = both && SameBits(path.distance, other.distance) && SameBits(path.bearing, other.bearing);
  settled = C.two ? both : settled;
  return path;
}

// Every branch, one pair at a time; called, not inlined, from the lanes,
// which seldom need it.
template <bool kWithBearing>
[[gnu::noinline]] std::optional<EllipsePath> EveryBranch(double lat1, double lon1, double lat2,
                                                         double lon2) {
  const bool sameLat = lat1 == lat2;
  const bool opposite = lat2 == -lat1;
  const auto g1 = GeocentricAt(lat1);
  if (!g1) return std::nullopt;
  const auto g2 = sameLat ? g1 : opposite ? Mirrored(*g1) : GeocentricAt(lat2);
  if (!g2) return std::nullopt;
  return FromPair<kWithBearing>({*g1, *g2, GapBetween(lon1, lon2), sameLat, opposite});
}

// Flattened: with every step inlined the values stay in registers far more
// often.
template <bool kWithBearing>
[[gnu::flatten]] std::optional<EllipsePath> FastEllipse(double lat1, double lon1, double lat2,
                                                        double lon2) {
  if (!WithinReach(lat1, lon1, lat2, lon2)) return std::nullopt;
  bool settled = true;
  const PathOf<double> path = PathCourse<kWithBearing>(lat1, lon1, lat2, lon2, settled);
  if (settled)
    return EllipsePath{static_cast<float>(path.distance), static_cast<float>(path.bearing)};
  return EveryBranch<kWithBearing>(lat1, lon1, lat2, lon2);
}

// The pairs of `pairs` from `first`, LaneCount of them (the last repeated
// where fewer are left), through the usual course in lanes; the lanes off
// it go one at a time through every branch.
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
  LaneMask settled = WithinReach(lat1, lon1, lat2, lon2);
  const Lanes none{};
  const PathOf<Lanes> path =
      PathCourse<kWithBearing>(settled ? lat1 : none, settled ? lon1 : none, settled ? lat2 : none,
                               settled ? lon2 : none, settled);
  std::size_t alone = 0;
  for (std::size_t i = 0; i < LaneCount && first + i < pairs.size(); ++i) {
    if (settled[i]) {
      paths[first + i] =
          EllipsePath{static_cast<float>(path.distance[i]), static_cast<float>(path.bearing[i])};
      continue;
    }
    const RadianPair& p = pairs[first + i];
    paths[first + i] = WithinReach(p.lat1, p.lon1, p.lat2, p.lon2)
                           ? EveryBranch<kWithBearing>(p.lat1, p.lon1, p.lat2, p.lon2)
                           : std::nullopt;
    ++alone;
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
