#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "fast_path.h"

namespace qth {
namespace {

struct SineCase {
  const char* name;
  long double angle, sin, cos;  // the sine and cosine correctly rounded
};

// Within one ulp of the value correctly rounded, and the same bits on every
// system. The multiples of pi/2 are where a sine instruction reducing by a
// short pi loses the small result's digits.
TEST(ExtendedSine, WithinAnUlpAtEveryQuadrantAndItsEdges) {
  const SineCase cases[] = {
      {"a half", 0x8000000000000000p-64L, 0xf57743a2582f7f44p-65L, 0xe0a94032dbea7ceep-64L},
      {"pi/4", 0xc90fdaa22168c235p-64L, 0xb504f333f9de6485p-64L, 0xb504f333f9de6484p-64L},
      {"pi/2", 0xc90fdaa22168c235p-63L, 0x8000000000000000p-63L, -0xece675d1fc8f8cbbp-129L},
      {"pi", 0xc90fdaa22168c235p-62L, -0xece675d1fc8f8cbbp-128L, -0x8000000000000000p-63L},
      {"3 pi/2", 0x96cbe3f9990e91a8p-61L, -0x8000000000000000p-63L, 0xd8d66c2ebeb5d4c6p-126L},
      {"2 pi", 0xc90fdaa22168c235p-61L, 0xece675d1fc8f8cbbp-127L, 0x8000000000000000p-63L},
      {"-pi", -0xc90fdaa22168c235p-62L, 0xece675d1fc8f8cbbp-128L, -0x8000000000000000p-63L},
      {"1e-10", 0xdbe6fecebdedd5bfp-97L, 0xdbe6fecebdedd5bfp-97L, 0x8000000000000000p-63L},
      {"2.5", 0xa000000000000000p-62L, 0x9935786e7e558405p-64L, -0xcd17bf7c2c5be958p-64L},
      {"6.2", 0xc666666666666666p-61L, -0xaa2ac6ddf66950a1p-67L, 0xff1d6203cd4e6e46p-64L},
  };
  const auto ulp = [](long double v) { return std::fabs(std::nextafter(v, 2 * v + 1) - v); };
  for (const SineCase& c : cases) {
    const ExtendedSinCos got = ExtendedSinCosOf(c.angle);
    EXPECT_LE(std::fabs(got.sin - c.sin), ulp(c.sin)) << c.name;
    EXPECT_LE(std::fabs(got.cos - c.cos), ulp(c.cos)) << c.name;
    const ExtendedSinCos mirrored = ExtendedSinCosOf(-c.angle);
    EXPECT_EQ(mirrored.sin, -got.sin) << c.name << ": the sine is odd";
    EXPECT_EQ(mirrored.cos, got.cos) << c.name << ": the cosine is even";
  }
  EXPECT_EQ(ExtendedSinCosOf(0).sin, 0);
  EXPECT_EQ(ExtendedSinCosOf(0).cos, 1);
}

// Every long double step rounds to 64 bits, in the main thread and in any
// other (the batch's --jobs): a processor left at 53 bits, as a system may
// hand a new thread, would give other digits.
TEST(ExtendedPrecision, SixtyFourBitsInEveryThread) {
  const auto holds = [] {
    volatile long double one = 1;
    volatile long double tiny = 0x1p-63L;
    return one + tiny != one;
  };
  EXPECT_TRUE(holds());
  bool inThread = false;
  std::thread([&] { inThread = holds(); }).join();
  EXPECT_TRUE(inThread);
}

}  // namespace
}  // namespace qth
