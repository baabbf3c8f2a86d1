#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "numbers.h"

namespace qth {
namespace {

struct SingleCase {
  float value;
  const char* text;
};

// Seven digits are the limit: 9999999 is written out, 10000000 takes an exponent and 12345678 is
// rounded to 1.234568E+07. Small values follow suit, as .0000001 fits in seven decimals and
// 1.5E-07 would need eight. The zero before the point is dropped, and negative zero prints without
// a sign.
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

// Doubles get more digits than floats and mark the exponent with D instead of E.
TEST(PlainNumberText, DoublePrecision) {
  EXPECT_EQ(PlainNumberText(45.0), " 45 ");
  EXPECT_EQ(PlainNumberText(0.1), " .1 ");
  EXPECT_EQ(PlainNumberText(15.0), " 15 ");
  // No float is exactly 59.99. Widening keeps the error, which seven digits hide and the longer
  // text shows.
  EXPECT_EQ(PlainNumberText(static_cast<double>(59.99f)), " 59.9900016784668 ");
  EXPECT_EQ(PlainNumberText(1e17), " 1D+17 ");
  EXPECT_EQ(PlainNumberText(1e100), " 1D+100 ");
}

// The sign place and the closing blank stay, so only negative infinity starts without a blank.
TEST(PlainNumberText, ValuesThatAreNoNumbersPrintAsWords) {
  EXPECT_EQ(PlainNumberText(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(PlainNumberText(-std::numeric_limits<double>::infinity()), "-INF ");
  EXPECT_EQ(PlainNumberText(std::numeric_limits<float>::quiet_NaN()), " NAN ");
}

TEST(PlainNumberText, RoundingCarriesIntoANewDigit) {
  EXPECT_EQ(PlainNumberText(99999.998f), " 100000 ");
  EXPECT_EQ(PlainNumberText(9999999.6f), " 1E+07 ");
}

// The positions count the places before the point, a minus sign included, so five positions make a
// text seven wide. A number that needs more gets a % in front. The width is judged after rounding:
// 99999.96 becomes 100000.0, which is one digit too many for five.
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

// The short route of MaskedNumber against the decimal expansion, over every
// value a result can take: each multiple of 0.1 up to 100000 as a float with
// its neighbours, and the floats around each half-way point up to 10000,
// where the rounding turns. Cut in parts so that they run side by side.
constexpr int kTenthsPerPart = 50000;
// 20 parts of 50000 tenths cover 0.0 to 99999.9. Changing either constant changes the range unless
// the other makes up for it.
constexpr int kParts = 20;
constexpr int kHalfWayTenths = 100000;

// A part of the tenths, by its first and its last.
struct TenthsPart {
  int first, last;
};

std::vector<TenthsPart> TenthsParts() {
  std::vector<TenthsPart> parts;
  for (int part = 0; part < kParts; ++part)
    parts.push_back({part * kTenthsPerPart, (part + 1) * kTenthsPerPart - 1});
  return parts;
}

// "0.0 to 4999.9"
std::string ValuesOf(const TenthsPart& part, char point) {
  return std::to_string(part.first / 10) + point + std::to_string(part.first % 10) + " to " +
         std::to_string(part.last / 10) + point + std::to_string(part.last % 10);
}

void PrintTo(const TenthsPart& part, std::ostream* os) {
  *os << ValuesOf(part, '.');
}

class MaskedNumberShortRoute : public ::testing::TestWithParam<TenthsPart> {};

// The routes differ only in the digits; the mask around them is shared.
// The text appended without its blanks is the same text.
void ExpectBothRoutesAgree(float value, int positions = 5) {
  // A failed ASSERT leaves only this function, so the callers go on to the next value.
  const std::string masked = MaskedNumber(value, positions);
  ASSERT_EQ(masked, MaskedNumberByExpansion(value, positions))
      << std::hexfloat << value << " with " << positions << " places";
  // Appended after what the text already holds, which it keeps.
  std::string appended = "|", expected = "|";
  AppendMaskedNumber(value, positions, appended);
  ASSERT_EQ(appended, expected.append(WithoutBlanks(masked)))
      << std::hexfloat << value << " with " << positions << " places";
}

void ExpectAgreementAround(float value, int positions = 5) {
  ExpectBothRoutesAgree(std::nextafter(value, 0.0f), positions);
  ExpectBothRoutesAgree(value, positions);
  ExpectBothRoutesAgree(std::nextafter(value, std::numeric_limits<float>::infinity()), positions);
}

TEST_P(MaskedNumberShortRoute, AgreesWithTheExpansion) {
  for (int tenths = GetParam().first; tenths <= GetParam().last; ++tenths) {
    ExpectBothRoutesAgree(static_cast<float>(tenths / 10.0));
    if (tenths < kHalfWayTenths) ExpectAgreementAround(static_cast<float>((tenths + 0.5) / 10));
  }
}

// Named by the values they cover: From0_0To4999_9.
INSTANTIATE_TEST_SUITE_P(Tenths, MaskedNumberShortRoute, ::testing::ValuesIn(TenthsParts()),
                         [](const ::testing::TestParamInfo<TenthsPart>& info) {
                           std::string name = "From" + ValuesOf(info.param, '_');
                           return name.replace(name.find(" to "), 4, "To");
                         });

TEST(MaskedNumberShortRoute, AgreesAtTheEdges) {
  // Values the sweep leaves out: negative ones, negative zero, the smallest float, and numbers too
  // large for the mask.
  const float edges[] = {0.0f,      -0.0f,       std::numeric_limits<float>::denorm_min(),
                         1e-30f,    0x1p-30f,    0.05f,
                         0.95f,     -0.05f,      -12.25f,
                         100000.0f, 1048575.9f,  0x1p24f,
                         1e7f,      9999999.95f, 12345678.0f,
                         -0x1p24f,  40074.2f,    359.0f};
  for (float value : edges)
    for (int positions : {3, 5}) ExpectAgreementAround(value, positions);
}

// Whole numbers of sixteenths take their digits from the integer; the text
// must be the expansion's in both precisions, the sign position, the point,
// the exponent form and the rounding of a float's eighth digit included.
void ExpectPlainRoutesAgree(double value) {
  ASSERT_EQ(PlainNumberText(value), PlainNumberTextByExpansion(value)) << std::hexfloat << value;
  const auto single = static_cast<float>(value);
  ASSERT_EQ(PlainNumberText(single), PlainNumberTextByExpansion(single)) << std::hexfloat << single;
}

TEST(PlainNumberTextSixteenths, AgreesWithTheExpansionAtTheEdges) {
  const double edges[] = {
      0.0,        -0.0,          0.0625,          -0.0625,    0.5,        59.9375,
      59.0,       60.0,          89.9375,         179.9375,   180.0,      3599.9375,
      648000.0,   -648000.0,     1234.5625,       99999.9375, 1000000.0,  9999999.0,
      10000000.0, 12345678.0625, 0x1p32 - 0.0625, 0x1p32,     0x1p32 + 1, 1e15,
      1e16 + 16,  1e17,          0.0625 / 1024,   59.99,      0.1,        0x1p-30,
  };
  for (double edge : edges)
    for (double value : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300)})
      ExpectPlainRoutesAgree(value);
  EXPECT_EQ(PlainNumberText(59.9375), " 59.9375 ");
  EXPECT_EQ(PlainNumberText(0.0625), " .0625 ");
  EXPECT_EQ(PlainNumberText(1234.5625f), " 1234.563 ");
  EXPECT_EQ(PlainNumberText(-3599.9375), "-3599.9375 ");
}

// Every part a degree-minute-second text can take, and a seeded sweep of
// sixteenths across the whole range of the short route and past it.
TEST(PlainNumberTextSixteenths, AgreesWithTheExpansionOverTheParts) {
  for (int sixteenths = 0; sixteenths < 60 * 16; ++sixteenths)
    ExpectPlainRoutesAgree(sixteenths / 16.0);
  for (int whole = 0; whole <= 180; ++whole) ExpectPlainRoutesAgree(whole);
  std::mt19937_64 random(24);
  for (int i = 0; i < 50000; ++i) {
    const int bits = static_cast<int>(random() % 44);  // up to 2^43 sixteenths
    const auto sixteenths = static_cast<double>(random() >> (64 - bits - 1));
    ExpectPlainRoutesAgree((i % 2 ? -1 : 1) * sixteenths / 16);
  }
}

// Infinities and NaN take no part in the comparison of the routes above, so the appended text is
// checked against MaskedNumber itself.
TEST(AppendMaskedNumber, NonNumbersAreAppendedAsTheMaskShowsThem) {
  for (float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    std::string appended;
    AppendMaskedNumber(value, 5, appended);
    EXPECT_EQ(appended, std::string(WithoutBlanks(MaskedNumber(value, 5)))) << value;
  }
}

}  // namespace
}  // namespace qth
