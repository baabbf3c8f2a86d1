/*
 * Runs the two conversion screens, coordinates to locator and back, on scripted keys and compares
 * the rows they leave. Run returns true when the screen finishes and false when it still waits
 * after the last key, which is how a refused entry shows.
 */
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "screen_parts.h"

namespace qth {
namespace {

TEST_F(ScreenTest, LatLongToLocatorShowsTheLocatorOnRow20) {
  // RETURN ends each number, while the hemisphere letter is taken at once.
  term.Type("37\r48\r0\rS144\r58\r0\rE");
  ASSERT_TRUE(Run(LatLongToLocatorScreen));
  EXPECT_EQ(Row(9), Padded("STATION LOCATION"));
  EXPECT_EQ(Row(19), Padded(""));
  EXPECT_EQ(Row(20), Padded("Locator:                QF22LE"));
  EXPECT_EQ(Row(5, 6, 68), "If your Degree or Minute entry includes a decimal point, the program");
  EXPECT_EQ(term.Beeps(), 0);
}

TEST_F(ScreenTest, LatLongToLocatorNullEntriesGiveJJ00AA) {
  // A bare RETURN counts as zero, small letters are accepted, and 0 west gives the same locator as
  // 0 east.
  term.Type("\r\r\rn\r\r\rw");
  ASSERT_TRUE(Run(LatLongToLocatorScreen));
  EXPECT_EQ(Row(20, 25, 6), "JJ00AA");
}

TEST_F(ScreenTest, LocatorToLatLongShowsTheCentre) {
  // The sixth character ends the entry without RETURN. QF22ME starts at 145 degrees east and 37
  // degrees 50 minutes south; half a subsquare, 2.5 by 1.25 minutes, leads to the centre at 145 2
  // 30 and 37 48 45.
  term.Type("qf22me");
  ASSERT_TRUE(Run(LocatorToLatLongScreen));
  EXPECT_EQ(Row(11), Padded("Locator:                QF22ME"));
  EXPECT_EQ(Row(12), Padded(""));
  EXPECT_EQ(Row(13), Padded("Latitude:  Degrees      37"));
  EXPECT_EQ(Row(14), Padded("           Minutes      48"));
  EXPECT_EQ(Row(15), Padded("           Seconds      45"));
  EXPECT_EQ(Row(16), Padded("North or South          S"));
  EXPECT_EQ(Row(17), Padded("Longitude: Degrees      145"));
  EXPECT_EQ(Row(18), Padded("           Minutes      2"));
  EXPECT_EQ(Row(19), Padded("           Seconds      30"));
  EXPECT_EQ(Row(20), Padded("East or West            E"));
}

TEST_F(ScreenTest, LocatorOfFiveCharactersBeepsAndRedrawsEverything) {
  term.Type("JJ00A\r");
  EXPECT_FALSE(Run(LocatorToLatLongScreen));
  EXPECT_EQ(term.Beeps(), 1);
  EXPECT_EQ(Row(11), Padded("Locator:                ______"));
  EXPECT_EQ(Row(5, 14, 51), "Locators must be entered in four or six digit form,");
  // This second run starts the screen afresh. Four characters need RETURN, and the centre of JJ00
  // is 0 30 north, 1 east.
  term.Type("JJ00\r");
  ASSERT_TRUE(Run(LocatorToLatLongScreen));
  EXPECT_EQ(Row(13, 25, 2), "0 ");
  EXPECT_EQ(Row(14, 25, 3), "30 ");
  EXPECT_EQ(Row(17, 25, 2), "1 ");
}

}  // namespace
}  // namespace qth
