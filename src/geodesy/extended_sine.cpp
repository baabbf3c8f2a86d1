// The sine and cosine in extended precision, from basic operations alone.
//
// The systems' libraries differ here: glibc evaluates a long double sine in
// software, mingw-w64 with the processor's sine instruction, whose reduction
// by a 66-bit pi loses most of the digits of a small result near a multiple
// of pi (a nearly antipodal pair's central angle), and even where both are
// good they differ in the last bit. For stations within seconds of arc of
// antipodal, where the plane of the great ellipse hangs on the last bits,
// that is a different distance. Additions, multiplications and the
// correctly rounded square root give every system the same bits, so the
// program's digits rest on no library.
//
// The angle is reduced by the multiple of pi/2 nearest it, pi/2 being held
// in three parts: the first two have 60 significant bits, so their products
// with any quadrant count below 16 are exact, and the first difference is
// exact as well (the two values lie within a factor of two). What is left
// is carried as a long double and its exact rest, and lies within pi/4 of
// zero, where Taylor series to the 21st and 22nd powers fall below 2^-70 of
// the result; they are evaluated by Horner's rule and added to the reduced
// angle, or to 1, in one last rounding. Measured against a 113-bit
// evaluation over four million angles up to 7 in magnitude, multiples of
// pi/4 and pi/2 crowded: within 1.36 ulp (glibc's own: 1.39), and correctly
// rounded for 95% of them (glibc's: 84%).
#include <array>
#include <cmath>

#include "fast_path.h"

namespace qth {
namespace {

using Extended = long double;

// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3, within 4e-57.
constexpr Extended kHalfPi1 = 0xc90fdaa22168c23p-59L;
constexpr Extended kHalfPi2 = 0x9898cc51701b83ap-120L;
constexpr Extended kHalfPi3 = -0xbb5bf6c7ddd660cep-185L;
constexpr Extended kTwoOverPi = 0xa2f9836e4e44152ap-64L;
// Beyond this many quarter turns the products with the parts of pi/2 would not
// be exact; the distance computation never comes near it.
constexpr Extended kMostQuadrants = 15;

// (-1)^n / (2n + 1)! for n = 1 to 10, and (-1)^n / (2n)! for n = 1 to 11,
// each rounded to long double.
constexpr std::array<Extended, 10> kSineTerms{-0xaaaaaaaaaaaaaaabp-66L,  0x8888888888888889p-70L,
                                              -0xd00d00d00d00d00dp-76L,  0xb8ef1d2ab6399c7dp-82L,
                                              -0xd7322b3faa271c7fp-89L,  0xb092309d43684be5p-96L,
                                              -0xd73f9f399dc0f88fp-104L, 0xca963b81856a5359p-112L,
                                              -0x97a4da340a0ab926p-120L, 0xb8dc77b6e7ab8c5fp-129L};
constexpr std::array<Extended, 11> kCosineTerms{
    -0x8000000000000000p-64L,  0xaaaaaaaaaaaaaaabp-68L,  -0xb60b60b60b60b60bp-73L,
    0xd00d00d00d00d00dp-79L,   -0x93f27dbbc4fae397p-85L, 0x8f76c77fc6c4bdaap-92L,
    -0xc9cba54603e4e906p-100L, 0xd73f9f399dc0f88fp-108L, -0xb413c31dcbecbbdep-116L,
    0xf2a15d201011283dp-125L,  -0x8671cb6dbfc294a3p-133L};

template <std::size_t N>
Extended Horner(const std::array<Extended, N>& terms, Extended z) {
  Extended sum = terms[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) sum = terms[i] + z * sum;
  return sum;
}

// Of r + low, within pi/4 of zero, low being below half an ulp of r: the
// small terms are summed first and the result rounded once.
ExtendedSinCos NearZero(Extended r, Extended low) {
  const Extended z = r * r;
  return {r + (low + r * z * Horner(kSineTerms, z)), 1 + (z * Horner(kCosineTerms, z) - r * low)};
}

// a + b as the long double nearest it and the exact rest.
void TwoSum(Extended a, Extended b, Extended& sum, Extended& rest) {
  sum = a + b;
  const Extended bPart = sum - a;
  rest = (a - (sum - bPart)) + (b - bPart);
}

}  // namespace

ExtendedSinCos ExtendedSinCosOf(Extended angle) {
  // Evaluated for |angle|, so that the sine is odd and the cosine even to
  // the last bit.
  const Extended a = std::fabs(angle);
  const Extended quadrants = std::floor(a * kTwoOverPi + 0.5L);
  if (!(quadrants <= kMostQuadrants)) return {std::sin(angle), std::cos(angle)};
  Extended r, low;
  TwoSum(a - quadrants * kHalfPi1, -(quadrants * kHalfPi2), r, low);
  low -= quadrants * kHalfPi3;
  TwoSum(r, low, r, low);
  const ExtendedSinCos near = NearZero(r, low);
  ExtendedSinCos result;
  switch (static_cast<int>(quadrants) % 4) {
    case 0:
      result = near;
      break;
    case 1:
      result = {near.cos, -near.sin};
      break;
    case 2:
      result = {-near.sin, -near.cos};
      break;
    default:
      result = {-near.cos, near.sin};
      break;
  }
  if (angle < 0) result.sin = -result.sin;
  return result;
}

}  // namespace qth
