// The sine, cosine and arctangent in double precision that the faster
// evaluation uses, from additions, multiplications, divisions and exact
// integer rounding alone, so that their bounds hold on every system. Each is
// written once for a double and for Lanes, several doubles at a time: the
// same operations in the same order, each rounded to nearest, so that every
// lane holds the very bits of the double and the bounds are the same. The
// bounds are proved below; tests/geodesy/double_maths_test.cpp samples them
// densely against the extended-precision sine and arctangent and checks the
// worst cases the proof names. u = 2^-53 is half an ulp, relative; "ulp" is
// 2^-52 times the magnitude of the computed result.
//
// The sine and cosine, for |x| <= 16 (the faster evaluation's angles stay
// within 2 pi + 2; beyond 16 the result is NaN).
//
//  Reduction. k = lround(|x| 2/pi) <= 10 and r = |x| - k pi/2, pi/2 being
//  P1 + P2 + P3 (P1 and P2 of 32 bits, P3 of 53), within 2^-122.9 of it.
//  k P1 and k P2 are exact (k has 4 bits); |x| - k P1 is exact (Sterbenz:
//  k P1 / 2 <= |x| <= 2 k P1 for k >= 1); TwoSum gives |x| - k P1 - k P2 as
//  r1 + e1 exactly; k P3 (below 2^-65) is rounded, and so is e1 - k P3, each
//  within 2^-118; Fast2Sum renormalises to r_hi + r_lo, |r_lo| <= u |r_hi|.
//  So |r_hi + r_lo - r| <= 2^-116.5 + u^2 |r|. The doubles nearest k pi/2 for
//  k = 1 to 10 lie at least 2^-54.9 from it (and no other double up to 16
//  lies nearer), so for k >= 1 the reduction is within 2^-61.6 |r| <= 0.003u
//  |r|, and for k = 0 it is exact. k may be one off where |x| 2/pi rounds
//  across a half, so |r| <= pi/4 + 2^-48 < 0.786.
//
//  Sine of r. sin r = r_hi + r_lo (1 - r_hi^2 / 2) + r_hi sum_{n=1..8}
//  (-1)^n r_hi^2n / (2n+1)! + R, Taylor's series being alternating with
//  falling terms for |r| < 1: the rest is below |r|^19 / 19! <= 2^-63 |r|,
//  and the terms of r_lo dropped below u |r| (r^4 / 24 + u) <= 0.017u |r|.
//  The tail T = r_hi z S(z), z = fl(r_hi^2), is at most 0.103 |r|; z, r_hi z,
//  the product and Horner's rule for S (whose first term, -1/6, outweighs the
//  rest 32 times) give it a relative error below 4.2u: 0.433u |r|. The
//  coefficients, each the double nearest (-1)^n / (2n+1)!, add u times the
//  terms' sum, 0.104u |r|. The sum of T and the r_lo term is rounded once
//  (0.105u |r|), then added to r_hi in the last rounding, u |s|. With the
//  reduction's 0.003u |r| the error before that last rounding is at most
//  0.665u |r| <= 0.74u |sin r| (|r| / |sin r| <= 1.111 here), so in all
//  |s - sin x| <= 1.75u |s|: 0.88 ulp.
//
//  Cosine of r. r_hi^2 is formed exactly as zh + zl (Dekker's product with
//  Veltkamp's split; below 2^-500, where it may underflow, cos r rounds to 1
//  whatever zl is), and 1 - zh / 2 exactly as h + e (Fast2Sum, zh / 2 < 1).
//  cos r = h + e - zl / 2 - r_hi r_lo + zh^2 C(zh) + R, C the series'
//  terms (-1)^n zh^(n-2) / (2n)! for n = 2 to 9: the rest below
//  r^20 / 20! < 2^-68; the tail zh^2 C(zh), at most 0.0159, is within 3.1u
//  of itself (0.050u), shifted by zh in place of r^2 by at most 0.032u, and
//  its coefficients add 0.016u; the terms of r_lo dropped, 0.007u; the two
//  inner sums round within 0.033u; the reduction adds 0.003u. That is 0.141u
//  absolutely, against cos r >= cos 0.786 = 0.7066: 0.2u |c|, and with the
//  last rounding |c - cos x| <= 1.2u |c|: 0.6 ulp.
//
//  The quadrant then swaps and negates, exactly, and the sine of a negative
//  x is that of -x negated, so both are odd and even to the last bit.
//
// The arctangent, for 0 <= q <= 1 (the quotients of the faster evaluation,
// never above 1; other arguments give NaN).
//
//  Below 1/4: atan q = q + q z A(z), z = fl(q^2), A the series' terms
//  (-1)^n z^(n-1) / (2n+1) for n = 1 to 14, the rest below q^31 / 31 <
//  2^-64 q. The tail, at most q^3 / 3 <= 0.021 q, within 4.2u of itself
//  (0.088u q), its coefficients u (0.021u q): with atan q >= 0.9797 q and
//  the last rounding, at most 1.12u |result|: 0.56 ulp.
//
//  From 1/4: c = i / 8, i = lround(8 q) from 2 to 8, and atan q = atan c +
//  atan t, t = (q - c) / (1 + q c), |t| <= 1/16. q - c is exact (Sterbenz),
//  1 + q c is within 1.5u, so the computed t is within 2.51u |t| of t, and
//  |t| <= 0.1914 atan q over the whole range (at q = 5/16): the slope of
//  atan being at most 1, 0.481u atan q. atan t = t + t w B(w), w = t^2, B of
//  seven terms, the rest below 2^-68 |t|; the tail, at most |t|^3 / 3 <=
//  0.0013 |t|, adds 0.007u |t| with its coefficients. atan c is held as two
//  doubles within u^2 of it. The sums round as (atan c)_lo + tail, within
//  u (u + 0.0013) |t| ... below 0.0004u atan q, then t + that, within
//  u |t| (1.001) <= 0.192u atan q, then atan c + that, the last rounding,
//  u |result|. In all at most 1.68u |result|: 0.84 ulp.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

// Every function that takes or gives Lanes is inlined, always, into the
// entry point that uses it, built for AVX2 or for SSE2: a call between
// the two would pass the lanes differently. So how an AVX build passes
// them is no matter here, and what includes this header is built with
// -Wno-psabi (src/geodesy/CMakeLists.txt).

namespace qth::maths {

// Four doubles at a time, in the processor's vector registers where it has
// them (two halves of SSE2 otherwise), and the masks their comparisons give.
inline constexpr std::size_t LaneCount = 4;
using Lanes = double __attribute__((vector_size(LaneCount * sizeof(double))));
using LaneMask = std::int64_t __attribute__((vector_size(LaneCount * sizeof(double))));

// Whether any lane of a mask is set, and whether every one is.
[[gnu::always_inline]] inline bool AnyLane(LaneMask m) {
  std::int64_t any = 0;
  for (std::size_t i = 0; i < LaneCount; ++i) any |= m[i];
  return any != 0;
}
[[gnu::always_inline]] inline bool EveryLane(LaneMask m) {
  std::int64_t every = -1;
  for (std::size_t i = 0; i < LaneCount; ++i) every &= m[i];
  return every != 0;
}

template <class V>
inline constexpr bool IsLanes = std::is_same_v<V, Lanes>;

[[gnu::always_inline]] inline double Abs(double x) {
  return std::fabs(x);
}
[[gnu::always_inline]] inline Lanes Abs(Lanes x) {
  const LaneMask magnitude = LaneMask{} + std::numeric_limits<std::int64_t>::max();
  // The builtin, not std::bit_cast, which is a call when not optimised.
  return __builtin_bit_cast(Lanes, __builtin_bit_cast(LaneMask, x) & magnitude);
}

// The whole number nearest y >= 0 (y < 2^51), halves away from zero: the
// nearest by adding and taking away 2^52, the floor from it, and y less
// the floor, all exact. (Some systems' std::lround is one off just below a
// half, which the bounds allow but which would make the lanes differ.)
template <class V>
[[gnu::always_inline]] inline V NearestAway(V y) {
  const V nearest = (y + 0x1p52) - 0x1p52;
  const V floor = nearest > y ? nearest - 1 : nearest;
  return y - floor >= 0.5 ? floor + 1 : floor;
}

[[gnu::always_inline]] inline double Sqrt(double x) {
  return std::sqrt(x);
}
[[gnu::always_inline]] inline Lanes Sqrt(Lanes x) {
  Lanes r;
  for (std::size_t i = 0; i < LaneCount; ++i) r[i] = std::sqrt(x[i]);
  return r;
}

inline constexpr double kMostAngle = 16;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 within 2^-122.9.
inline constexpr double kHalfPi1 = 0x1.921fb544p+0;
inline constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
inline constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
inline constexpr double kSplitter = 134217729;  // 2^27 + 1, Veltkamp's split
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// (-1)^n / (2n+1)! for n = 1 to 8 and (-1)^n / (2n)! for n = 2 to 9, each
// the double nearest it.
inline constexpr std::array<double, 8> kSineTerms{
    -0x1.5555555555555p-3,  0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19,
    -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
inline constexpr std::array<double, 8> kCosineTerms{
    0x1.5555555555555p-5,  -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22,
    0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53};
// (-1)^n / (2n+1) for n = 1 to 14; the reduced arctangent takes the first 7.
inline constexpr std::array<double, 14> kArctangentTerms{
    -0x1.5555555555555p-2, 0x1.999999999999ap-3, -0x1.2492492492492p-3, 0x1.c71c71c71c71cp-4,
    -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4, -0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5,
    -0x1.af286bca1af28p-5, 0x1.8618618618618p-5, -0x1.642c8590b2164p-5, 0x1.47ae147ae147bp-5,
    -0x1.2f684bda12f68p-5, 0x1.1a7b9611a7b96p-5};
inline constexpr std::size_t kReducedArctangentTerms = 7;
// atan(i / 8) for i = 2 to 8 as two doubles.
struct TwoDoubles {
  double hi, lo;
};
inline constexpr std::array<TwoDoubles, 7> kArctangentOfEighths{{
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
}};

// Horner's rule over the first `count` terms.
template <std::size_t N, class V>
[[gnu::always_inline]] inline V Horner(const std::array<double, N>& terms, V z,
                                       std::size_t count = N) {
  V sum = V{} + terms[count - 1];
  for (std::size_t i = count - 1; i-- > 0;) sum = terms[i] + z * sum;
  return sum;
}

template <class V>
[[gnu::always_inline]] inline void TwoSum(V a, V b, V& sum, V& rest) {
  sum = a + b;
  const V bPart = sum - a;
  rest = (a - (sum - bPart)) + (b - bPart);
}

// a + b as the nearest double and its rest, for |a| >= |b|.
template <class V>
[[gnu::always_inline]] inline void FastTwoSum(V a, V b, V& sum, V& rest) {
  sum = a + b;
  rest = b - (sum - a);
}

template <class V>
[[gnu::always_inline]] inline V SineNearZero(V hi, V lo) {
  const V z = hi * hi;
  const V tail = hi * z * Horner(kSineTerms, z);
  return hi + (lo * (1 - 0.5 * z) + tail);
}

template <class V>
[[gnu::always_inline]] inline V CosineNearZero(V hi, V lo) {
  const V split = kSplitter * hi;
  const V high = split - (split - hi);
  const V low = hi - high;
  const V zh = hi * hi;
  const V zl = ((high * high - zh) + 2 * high * low) + low * low;
  V h, e;
  FastTwoSum(V{} + 1, -0.5 * zh, h, e);
  const V tail = zh * zh * Horner(kCosineTerms, zh);
  return h + ((e - 0.5 * zl) + (tail - hi * lo));
}

// |x| less its nearest multiple of pi/2, as hi + lo, and the multiple.
template <class V>
struct Reduced {
  V hi, lo, quadrants;
};

template <class V>
[[gnu::always_inline]] inline Reduced<V> ReducedAngle(V a) {
  const V quadrants = NearestAway(a * kTwoOverPi);
  V r1, e1;
  TwoSum(a - quadrants * kHalfPi1, -(quadrants * kHalfPi2), r1, e1);
  Reduced<V> r{r1, e1, quadrants};
  FastTwoSum(r1, e1 - quadrants * kHalfPi3, r.hi, r.lo);
  return r;
}

template <class V>
struct SinCos {
  V sin, cos;
};

// The quadrant then swaps and negates, exactly, and the sine of a negative
// x is that of -x negated.
template <class V>
[[gnu::always_inline]] inline SinCos<V> SinCosOf(V x) {
  const V a = Abs(x);
  if constexpr (!IsLanes<V>)
    if (!(a <= kMostAngle)) return {kNaN, kNaN};
  const auto [hi, lo, k] = ReducedAngle(a);
  const V s = SineNearZero(hi, lo);
  const V c = CosineNearZero(hi, lo);
  if constexpr (IsLanes<V>) {
    // k % 4 from the exact k / 4 and its floor.
    const Lanes quarter = k * 0.25;
    const Lanes turns = NearestAway(quarter);
    const Lanes q = k - 4 * (turns > quarter ? turns - 1 : turns);
    const LaneMask odd = q == 1 || q == 3;
    Lanes sin = odd ? c : s;
    Lanes cos = odd ? s : c;
    sin = q >= 2 ? -sin : sin;
    cos = q == 1 || q == 2 ? -cos : cos;
    sin = x < 0 ? -sin : sin;
    const LaneMask inRange = a <= kMostAngle;
    return {inRange ? sin : Lanes{} + kNaN, inRange ? cos : Lanes{} + kNaN};
  } else {
    SinCos<V> result;
    switch (static_cast<long>(k) % 4) {
      case 0:
        result = {s, c};
        break;
      case 1:
        result = {c, -s};
        break;
      case 2:
        result = {-s, -c};
        break;
      default:
        result = {-c, s};
        break;
    }
    if (x < 0) result.sin = -result.sin;
    return result;
  }
}

// The sine alone, the bits of SinCosOf's: one of the two series for a
// double, both (and the choice) in lanes.
template <class V>
[[gnu::always_inline]] inline V SineOf(V x) {
  if constexpr (IsLanes<V>) {
    return SinCosOf(x).sin;
  } else {
    const double a = std::fabs(x);
    if (!(a <= kMostAngle)) return kNaN;
    const auto [hi, lo, k] = ReducedAngle(a);
    const auto quadrants = static_cast<long>(k);
    const double s = quadrants % 2 == 0 ? SineNearZero(hi, lo) : CosineNearZero(hi, lo);
    return (quadrants % 4 >= 2) != (x < 0) ? -s : s;
  }
}

template <class V>
[[gnu::always_inline]] inline V ArctangentOf(V q) {
  if constexpr (!IsLanes<V>) {
    if (!(q >= 0 && q <= 1)) return kNaN;
    if (q < 0.25) {
      const double z = q * q;
      return q + q * z * Horner(kArctangentTerms, z);
    }
    const auto i = static_cast<long>(NearestAway(8 * q));
    const double c = static_cast<double>(i) / 8;
    const double t = (q - c) / (1 + q * c);
    const double w = t * t;
    const double tail = t * w * Horner(kArctangentTerms, w, kReducedArctangentTerms);
    const TwoDoubles& base = kArctangentOfEighths[static_cast<std::size_t>(i - 2)];
    return base.hi + (t + (base.lo + tail));
  } else {
    const LaneMask below = q < 0.25;
    const bool anyBelow = AnyLane(below);
    const Lanes z = q * q;
    const Lanes small = anyBelow ? q + q * z * Horner(kArctangentTerms, z) : Lanes{};
    // Where every lane is below 1/4, or none, one branch serves.
    if (EveryLane(below)) return q >= 0 && q <= 1 ? small : Lanes{} + kNaN;
    // Lanes below 1/4 take their eighth as 2/8, unused.
    const Lanes i = NearestAway(8 * q);
    const Lanes eighth = i < 2 || !(q <= 1) ? Lanes{} + 2 : i;
    const Lanes c = eighth / 8;
    const Lanes t = (q - c) / (1 + q * c);
    const Lanes w = t * t;
    const Lanes tail = t * w * Horner(kArctangentTerms, w, kReducedArctangentTerms);
    Lanes baseHi, baseLo;
    for (std::size_t j = 0; j < LaneCount; ++j) {
      const TwoDoubles& base = kArctangentOfEighths[static_cast<std::size_t>(eighth[j]) - 2];
      baseHi[j] = base.hi;
      baseLo[j] = base.lo;
    }
    const Lanes reduced = baseHi + (t + (baseLo + tail));
    const Lanes result = q < 0.25 ? small : reduced;
    return q >= 0 && q <= 1 ? result : Lanes{} + kNaN;
  }
}

}  // namespace qth::maths
