#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fast_path.h"

namespace qth {
namespace {

// The proved bound of double_maths.cpp, in ulps of the computed result
// (2^-52 of its magnitude); the references lie within 2^-62 of the exact
// value, a thousandth of that.
constexpr double kProvedUlps = 0.88;
constexpr double kReferenceUlps = 0.002;

double UlpsFrom(double computed, long double reference) {
  const long double error = std::fabs(static_cast<long double>(computed) - reference);
  if (error == 0) return 0;
  return static_cast<double>(error / (std::fabs(static_cast<long double>(computed)) * 0x1p-52L));
}

struct Worst {
  double sin = 0, cos = 0;
};

void Check(double x, Worst& worst) {
  const DoubleSinCos ours = DoubleSinCosOf(x);
  const ExtendedSinCos reference = ExtendedSinCosOf(x);
  ASSERT_EQ(DoubleSineOf(x), ours.sin) << std::hexfloat << x;
  const double sinUlps = UlpsFrom(ours.sin, reference.sin);
  const double cosUlps = UlpsFrom(ours.cos, reference.cos);
  ASSERT_LE(sinUlps, kProvedUlps + kReferenceUlps) << std::hexfloat << x;
  ASSERT_LE(cosUlps, kProvedUlps + kReferenceUlps) << std::hexfloat << x;
  worst.sin = std::max(worst.sin, sinUlps);
  worst.cos = std::max(worst.cos, cosUlps);
}

// The angles of the proof's worst cases: the doubles nearest each multiple
// of pi/2 and pi/4 up to 16, where the reduction leaves the least, with
// their neighbours; the ends of the reduced interval; zero and the smallest.
TEST(DoubleSinCos, WithinTheProvedBoundAtTheWorstCases) {
  Worst worst;
  std::vector<double> angles{
      0.0, -0.0, std::numeric_limits<double>::denorm_min(), 0x1p-500, 0x1p-30, 0.786, 16.0, -16.0};
  for (int k = 1; k <= 40; ++k) {
    const long double multiple = k * 0.785398163397448309615660845819875721L;
    if (multiple > 16) break;
    angles.push_back(static_cast<double>(multiple));
  }
  for (double angle : angles)
    for (double x : {angle, std::nextafter(angle, 0.0), std::nextafter(angle, 20.0)})
      if (x <= 16)
        for (double signedX : {x, -x}) Check(signedX, worst);
  // The odd sine and the even cosine, to the last bit.
  for (double x : angles) {
    EXPECT_EQ(DoubleSinCosOf(-x).sin, -DoubleSinCosOf(x).sin) << x;
    EXPECT_EQ(DoubleSinCosOf(-x).cos, DoubleSinCosOf(x).cos) << x;
  }
  EXPECT_EQ(DoubleSinCosOf(0).sin, 0);
  EXPECT_EQ(DoubleSinCosOf(0).cos, 1);
  EXPECT_TRUE(std::isnan(DoubleSinCosOf(16.5).sin));
  EXPECT_TRUE(std::isnan(DoubleSinCosOf(std::numeric_limits<double>::infinity()).cos));
}

// Densely over the whole range, a seeded sweep of uniform angles and of
// angles crowded within 2^-20 of the multiples of pi/4.
TEST(DoubleSinCos, WithinTheProvedBoundOverTheRange) {
  Worst worst;
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> anywhere(-16, 16);
  std::uniform_real_distribution<double> near(-0x1p-20, 0x1p-20);
  for (int i = 0; i < 2000000; ++i) Check(anywhere(random), worst);
  for (int i = 0; i < 1000000; ++i) {
    const int k = static_cast<int>(random() % 21);
    const double x = k * 0.7853981633974483 + near(random);
    if (std::fabs(x) <= 16) Check(x, worst);
  }
  std::printf("largest errors: sine %.3f ulp, cosine %.3f ulp\n", worst.sin, worst.cos);
}

// The extended-precision arctangent as the reference evaluation uses it.
long double ReferenceArctangent(double q) {
  return std::atan(static_cast<long double>(q));
}

TEST(DoubleArctangent, WithinTheProvedBound) {
  double worst = 0;
  auto check = [&worst](double q) {
    const double ulps = UlpsFrom(DoubleArctangent(q), ReferenceArctangent(q));
    ASSERT_LE(ulps, kProvedUlps + kReferenceUlps) << std::hexfloat << q;
    worst = std::max(worst, ulps);
  };
  // The edges between the branches and the eighths' intervals, the ends.
  std::vector<double> edges{0.0, std::numeric_limits<double>::denorm_min(), 0x1p-30, 1.0};
  for (int sixteenths = 1; sixteenths <= 16; ++sixteenths) edges.push_back(sixteenths / 16.0);
  for (double edge : edges)
    for (double q : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1.0)})
      if (q >= 0 && q <= 1) check(q);
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 3000000; ++i) check(unit(random));
  for (int i = 0; i < 200000; ++i)
    check(std::ldexp(unit(random), -static_cast<int>(random() % 40)));
  EXPECT_EQ(DoubleArctangent(0), 0);
  EXPECT_TRUE(std::isnan(DoubleArctangent(1.5)));
  EXPECT_TRUE(std::isnan(DoubleArctangent(-0.5)));
  std::printf("largest error: arctangent %.3f ulp\n", worst);
}

}  // namespace
}  // namespace qth
