/*
 * Checks the home station block that ShowHomeStation draws on the left of the screen in its two
 * arrangements, with the locator below the coordinates or above them. The fixture first puts text
 * outside the block, so that a test can tell which rows the drawing clears and which it leaves
 * alone. The rows are then read back from the console's screen and compared over their first 32
 * columns.
 */
#include <gtest/gtest.h>

#include "screen_parts.h"
#include "scripted_terminal.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

class ShowHomeStationTest : public ::testing::Test {
 protected:
  // Row 5 has to survive the drawing and row 23 has to be blanked by it.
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

  // Declared before the console, which is constructed with it.
  ScriptedTerminal term;
  Console console{term};
};

TEST_F(ShowHomeStationTest, PutsTheLocatorLastForTheStoreScreen) {
  HomeStation home = Melbourne();
  // Must show as 59.99, without the extra digits the float would have as a double.
  home.LonSeconds = 59.99f;
  ShowHomeStation(console, HomeBlock::LocatorLast, home);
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
  ShowHomeStation(console, HomeBlock::LocatorFirst, Melbourne());
  // The locator takes row 11 and pushes the coordinates down by one: the latitude starts on row 12
  // instead of 11, and East or West moves from 18 to 19.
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
