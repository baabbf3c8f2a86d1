#include <gtest/gtest.h>

#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

TEST(HomeStationPosition, ScalesTheSinglePrecisionParts) {
  struct Case {
    const char* name;
    float degrees, minutes, seconds;
    const char *ns, *ew;
    Position expected;
  };
  const Case cases[] = {
      {"degrees with a point", 37.5f, 0, 0, "N", "E", {135000, 135000}},
      {"south and west", 12, 0, 0, "S", "W", {-43200, -43200}},
      {"the part keeps its float error",
       0.1f,
       0,
       0,
       "N",
       "W",
       {360.00000536441803, -360.00000536441803}},
      {"seconds of 59.99", 0, 59, 59.99f, "S", "E", {-3599.9900016784668, 3599.9900016784668}},
      {"lower case is no hemisphere letter", 1, 0, 0, "s", "w", {3600, 3600}},
  };
  for (const auto& c : cases) {
    HomeStation home;
    home.LatDegrees = home.LonDegrees = c.degrees;
    home.LatMinutes = home.LonMinutes = c.minutes;
    home.LatSeconds = home.LonSeconds = c.seconds;
    home.LatHemisphere = c.ns;
    home.LonHemisphere = c.ew;
    EXPECT_EQ(HomeStationPosition(home), c.expected) << c.name;
  }
  EXPECT_EQ(HomeStationPosition(Melbourne()), (Position{-136110, 521880}));
}

class ShowHomeStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.SetColours(TextColour, BackgroundColour);
    console.MoveCursor(5, 1);
    console.WriteText("a hint line");
    console.MoveCursor(23, 1);
    console.WriteText("left over");
  }
  std::string Row(int row) { return console.Screen().Text(row, 1, 32); }
  static std::string Padded(std::string text) {
    text.resize(32, ' ');
    return text;
  }

  ScriptedTerminal term;
  Console console{term};
};

TEST_F(ShowHomeStationTest, PutsTheLocatorLastForTheStoreScreen) {
  HomeStation home = Melbourne();
  home.LonSeconds = 59.99f;
  ShowHomeStation(console, 5, home);
  const std::pair<int, std::string> rows[] = {
      {9, "HOME STATION"},
      {10, ""},
      {11, "Latitude:  Degrees      37"},
      {12, "           Minutes      48"},
      {13, "           Seconds      30"},
      {14, "North or South          S"},
      {15, "Longitude: Degrees      144"},
      {16, "           Minutes      58"},
      {17, "           Seconds      59.99"},
      {18, "East or West            E"},
      {19, "Locator:                QF22LE"},
      {20, ""},
      {23, ""},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(Row(row), Padded(text)) << row;
  EXPECT_EQ(Row(5), Padded("a hint line"));
  EXPECT_EQ(term.KeysLeft(), 0u);
}

TEST_F(ShowHomeStationTest, PutsTheLocatorFirstForTheLocatorScreen) {
  ShowHomeStation(console, 4, Melbourne());
  const std::pair<int, std::string> rows[] = {
      {9, "HOME STATION"},
      {11, "Locator:                QF22LE"},
      {12, "Latitude:  Degrees      37"},
      {15, "North or South          S"},
      {16, "Longitude: Degrees      144"},
      {18, "           Seconds      0"},
      {19, "East or West            E"},
      {20, ""},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(Row(row), Padded(text)) << row;
}

}  // namespace
}  // namespace qth
