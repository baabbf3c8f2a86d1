#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "stations.h"

namespace qth {
namespace {

// What the general reader gives for a word: the seconds of arc of a value
// below the limit read as written, or nothing (refused, capped at the pole,
// or at the limit itself).
std::optional<ArcSeconds> GeneralDegrees(const std::string& word, Axis axis) {
  try {
    const Coordinate read = ReadCoordinate(word, axis, word, Arithmetic::Shortcuts);
    return FormArcSeconds(read);
  } catch (const StationError&) {
    return std::nullopt;
  }
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The quick reader gives the general reader's bits wherever it reads a word.
void ExpectAgrees(const std::string& word, Axis axis) {
  const std::optional<ArcSeconds> quick = PlainDegreesArcSeconds(word, axis);
  if (!quick) return;
  const std::optional<ArcSeconds> general = GeneralDegrees(word, axis);
  ASSERT_TRUE(general) << word << " read quickly but refused";
  EXPECT_TRUE(SameBits(*quick, *general)) << word << ": " << *quick << " against " << *general;
}

// Plain decimals of every length the quick reader takes and a few beyond,
// signed or not; every one below the limit with at most 15 digits is read.
TEST(PlainDegreesArcSeconds, SeededWordsGiveTheGeneralReadersBits) {
  std::mt19937_64 random(20270104);
  for (int i = 0; i < 400000; ++i) {
    const Axis axis = i % 2 == 0 ? Axis::Latitude : Axis::Longitude;
    std::string word = std::string("\0-+", 3).substr(random() % 3, 1);
    if (word[0] == '\0') word.clear();
    const int whole = static_cast<int>(random() % 4), decimals = static_cast<int>(random() % 18);
    int digits = 0;
    for (int d = 0; d < whole; ++d, ++digits) word += static_cast<char>('0' + random() % 10);
    if (decimals > 0 || random() % 4 == 0) word += '.';
    for (int d = 0; d < decimals; ++d, ++digits) word += static_cast<char>('0' + random() % 10);
    ExpectAgrees(word, axis);
    // The same number at the start of a longer text, whatever follows it.
    static const char* const Tails[] = {" 12.5", "\t-3", ",", "x", "#", "-", "  9"};
    std::size_t length = 0;
    ArcSeconds prefix = 0;
    const bool read = PlainDegreesPrefix(word + Tails[i % std::size(Tails)], axis, length, prefix);
    const std::optional<ArcSeconds> alone = PlainDegreesArcSeconds(word, axis);
    EXPECT_EQ(read, alone.has_value()) << word;
    if (read && alone) {
      EXPECT_TRUE(SameBits(prefix, *alone)) << word;
      EXPECT_EQ(length, word.size()) << word;
    }
    const std::optional<ArcSeconds> general = GeneralDegrees(word, axis);
    // The entry form's single precision decides the limit.
    const float limit = axis == Axis::Latitude ? LatitudeDegreeLimit : LongitudeDegreeLimit;
    if (general && digits > 0 && digits <= 15 &&
        std::fabs(std::strtof(word.c_str(), nullptr)) < limit) {
      EXPECT_TRUE(PlainDegreesArcSeconds(word, axis)) << word;
    }
  }
}

// Decimals within a few doubles of a point halfway between two floats,
// where a rounding to double precision on the way may land on the wrong
// side of it or on it, and a second rounding to single precision would
// be a guess; some of them round onto it.
TEST(PlainDegreesArcSeconds, DecimalsNearHalfwayGiveTheGeneralReadersBits) {
  std::mt19937 random(7);
  int onHalfway = 0;
  for (int i = 0; i < 100000; ++i) {
    const float low = std::uniform_real_distribution<float>(1, 179)(random);
    const double halfway = (double{low} + double{std::nextafter(low, 180.0f)}) / 2;
    double near = halfway;
    for (int step = 0; step < 4; ++step) near = std::nextafter(near, 0.0);
    for (int step = 0; step < 9; ++step, near = std::nextafter(near, 180.0)) {
      char text[40];
      std::snprintf(text, sizeof text, "%.15g", near);
      if (std::strtod(text, nullptr) == halfway) ++onHalfway;
      ExpectAgrees(text, Axis::Longitude);
      ExpectAgrees(std::string("-") + text, Axis::Longitude);
    }
  }
  EXPECT_GT(onHalfway, 0);
}

// Every word of another form, and every value at or past its limit, is
// left to the general reader.
TEST(PlainDegreesArcSeconds, LeavesOtherWordsToTheGeneralReader) {
  struct Case {
    const char* word;
    Axis axis;
  };
  for (const Case& c :
       {Case{"90", Axis::Latitude}, Case{"-90", Axis::Latitude},
        Case{"90.0000000001", Axis::Latitude}, Case{"180", Axis::Longitude},
        Case{"-180.0", Axis::Longitude}, Case{"1e5", Axis::Latitude}, Case{"51:30", Axis::Latitude},
        Case{"51.5N", Axis::Latitude}, Case{"", Axis::Latitude}, Case{"-", Axis::Latitude},
        Case{".", Axis::Latitude}, Case{"1.2.3", Axis::Latitude}, Case{"+-1", Axis::Latitude},
        Case{"51,5", Axis::Latitude}, Case{"12.34567890123456", Axis::Latitude},
        Case{"nan", Axis::Latitude}})
    EXPECT_FALSE(PlainDegreesArcSeconds(c.word, c.axis)) << c.word;
  for (const char* word : {"0", "-0", "+5", ".5", "5.", "89.9999", "179.9999"}) {
    EXPECT_TRUE(PlainDegreesArcSeconds(word, Axis::Longitude)) << word;
    ExpectAgrees(word, Axis::Latitude);
    ExpectAgrees(word, Axis::Longitude);
  }
}

// A word is read as a locator at once exactly where ReadLocator takes it,
// with its text and LocatorToPosition's centre.
void ExpectLocatorAgrees(const std::string& word) {
  std::string locator = "unset";
  Position centre{1, 2};
  const bool quick = ReadLocatorCentre(word, locator, centre);
  try {
    const std::string read = ReadLocator(word);
    ASSERT_TRUE(quick) << word << " refused quickly but read";
    EXPECT_EQ(locator, read);
    const Position general = LocatorToPosition(read).position;
    EXPECT_TRUE(SameBits(centre.lat, general.lat) && SameBits(centre.lon, general.lon)) << word;
  } catch (const StationError&) {
    EXPECT_FALSE(quick) << word << " read quickly but refused";
  }
}

TEST(ReadLocatorCentre, EverySquareAndSeededWordsAsTheGeneralReaders) {
  for (char a = 'A'; a <= 'R'; ++a)
    for (char b = 'a'; b <= 'r'; ++b)
      for (int n = 0; n < 100; ++n)
        ExpectLocatorAgrees(
            std::string{a, b, static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)});
  // Locators of every length in either case, a third of them with one
  // character replaced, often by one just outside its level's range, and
  // words of other lengths.
  const std::string others = "SXYZsxyz/:@[`{ -.";
  std::mt19937 random(24);
  for (int i = 0; i < 300000; ++i) {
    std::string word;
    const std::size_t length = i % 5 == 4 ? random() % 12 : 4 + 2 * (random() % 4);
    for (std::size_t at = 0; at < length; ++at) {
      const LocatorLevel& level = LocatorLevels[std::min<std::size_t>(at / 2, 4)];
      char ch = static_cast<char>(level.base + random() % static_cast<unsigned>(level.digits));
      if (level.base == 'A' && random() % 2 == 0) ch = static_cast<char>(ch - 'A' + 'a');
      word += ch;
    }
    if (!word.empty() && random() % 3 == 0)
      word[random() % word.size()] = others[random() % others.size()];
    ExpectLocatorAgrees(word);
  }
  for (const char* word : {"JJ00aa", "RR99XX99XX", "aa00aa00aa", "JO01", "JO01ax55", "IO91wm"})
    ExpectLocatorAgrees(word);
}

}  // namespace
}  // namespace qth
