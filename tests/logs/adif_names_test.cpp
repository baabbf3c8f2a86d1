#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "adif_parts.h"

namespace qth::logs {
namespace {

constexpr std::array<std::string_view, 9> kNames = {"CALL",
                                                    "LAT",
                                                    "LON",
                                                    "MY_LAT",
                                                    "GRIDSQUARE",
                                                    "GRIDSQUARE_EXT",
                                                    "MY_GRIDSQUARE_EXT",
                                                    "BAND_RX",
                                                    "APP_N1MM_POINTS"};
constexpr AdifNames kKnown(kNames);

// The place of `name` as a reading finds it: inside a longer text, so
// that the words read past the name hold other bytes, and at the very end
// of its text, where no byte after it may be read.
int Found(std::string_view name) {
  const std::string within = std::string(name) + ":12>GRIDSQUARE_EXT_MY_LAT";
  const int inside = kKnown.Find(within.data(), name.size(), within.data() + within.size());
  const std::string alone(name);
  const int atEnd = kKnown.Find(alone.data(), alone.size(), alone.data() + alone.size());
  EXPECT_EQ(inside, atEnd) << name;
  return inside;
}

TEST(AdifNames, EachNameInAnyCaseAndNoOther) {
  const struct {
    std::string_view name;
    int place;
  } cases[] = {
      {"CALL", 0},
      {"call", 0},
      {"cAlL", 0},
      {"lat", 1},
      {"Lon", 2},
      {"my_lat", 3},
      {"GridSquare", 4},
      {"gridsquare_ext", 5},
      {"My_GridSquare_Ext", 6},
      {"band_rx", 7},
      {"BAND_Rx", 7},
      {"app_n1mm_points", 8},
      // Near misses: a letter more or less, another letter, the underscore
      // or a digit taken for a letter's other case.
      {"CAL", AdifNames::None},
      {"CALLS", AdifNames::None},
      {"CALM", AdifNames::None},
      {"MALL", AdifNames::None},
      {"#ALL", AdifNames::None},  // '#' has the five low bits of 'C'
      {"LOT", AdifNames::None},
      {"MY\x7fLAT", AdifNames::None},
      {"MY_LAT_", AdifNames::None},
      {"GRIDSQUARE_EX", AdifNames::None},
      {"GRIDSQUARE_EXU", AdifNames::None},
      {"MY_GRIDSQUARE_EXTT", AdifNames::None},
      {"MY_GRIDSQUARE_EXS", AdifNames::None},
      {"BAND\x7fRX", AdifNames::None},
      {"APP_N\x11MM_POINTS", AdifNames::None},
      {"BAND_RY", AdifNames::None},
      {"COMMENT", AdifNames::None},
      {"A_NAME_LONGER_THAN_ANY_LISTED", AdifNames::None},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.name), c.place) << c.name;
}

}  // namespace
}  // namespace qth::logs
