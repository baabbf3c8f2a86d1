#include <gtest/gtest.h>

#include <limits>

#include "numbers.h"

namespace qth {
namespace {

struct SingleCase {
  float value;
  const char* text;
};

TEST(PlainNumberText, SinglePrecision) {
  const SingleCase cases[] = {
      {1, " 1 "},
      {6, " 6 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " .5 "},
      {-2.5f, "-2.5 "},
      {59.99f, " 59.99 "},
      {1200, " 1200 "},
      {1234567, " 1234567 "},
      {10000000, " 1E+07 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {3, " 3 "},
      {0.25f, " .25 "},
      {-45, "-45 "},
      {37.5f, " 37.5 "},
      {144, " 144 "},
      {12345678, " 1.234568E+07 "},
      {9999999.0f, " 9999999 "},
      {1e20f, " 1E+20 "},
      {1e-30f, " 1E-30 "},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainNumberText(c.value), c.text) << c.value;
}

TEST(PlainNumberText, DoublePrecision) {
  EXPECT_EQ(PlainNumberText(45.0), " 45 ");
  EXPECT_EQ(PlainNumberText(0.1), " .1 ");
  EXPECT_EQ(PlainNumberText(15.0), " 15 ");
  EXPECT_EQ(PlainNumberText(static_cast<double>(59.99f)), " 59.9900016784668 ");
  EXPECT_EQ(PlainNumberText(1e17), " 1D+17 ");
  EXPECT_EQ(PlainNumberText(1e100), " 1D+100 ");
}

TEST(PlainNumberText, ValuesThatAreNoNumbersPrintAsWords) {
  EXPECT_EQ(PlainNumberText(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(PlainNumberText(-std::numeric_limits<double>::infinity()), "-INF ");
  EXPECT_EQ(PlainNumberText(std::numeric_limits<float>::quiet_NaN()), " NAN ");
}

TEST(PlainNumberText, RoundingCarriesIntoANewDigit) {
  EXPECT_EQ(PlainNumberText(99999.998f), " 100000 ");
  EXPECT_EQ(PlainNumberText(9999999.6f), " 1E+07 ");
}

TEST(MaskedNumber, RoundsHalfUpAndRightAligns) {
  const struct {
    float value;
    int positions;
    const char* text;
  } cases[] = {
      {12.5f, 5, "   12.5"},    {0.04f, 5, "    0.0"},    {0.05f, 5, "    0.1"},
      {16888.5f, 5, "16888.5"}, {23159.9f, 5, "23159.9"}, {45, 3, " 45.0"},
      {0, 3, "  0.0"},          {359, 3, "359.0"},        {99999.96f, 5, "%100000.0"},
      {-2.5f, 5, "   -2.5"},    {1234.0f, 3, "%1234.0"},  {1e10f, 5, "%1E+10"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedNumber(c.value, c.positions), c.text) << c.value;
}

}  // namespace
}  // namespace qth
