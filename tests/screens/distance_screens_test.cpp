#include "screen_fixture.h"

namespace qth {
namespace {

TEST_F(ScreenTest, LatLongDistanceFromAnEnteredHome) {
  term.Type("37\r48\r0\rS144\r58\r0\rE");  // home
  term.Type("51\r30\r0\rN0\r0\r0\rE");     // DX
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(9), Padded("HOME STATION                            DX STATION"));
  EXPECT_EQ(Row(19),
            Padded("Locator:                QF22LE          Locator:                JO01AM"));
  EXPECT_EQ(Row(21),
            Padded("SHORT PATH              LONG PATH                  GREAT CIRCLE BEARING"));
  EXPECT_EQ(Row(22), Padded("16888.5 km              23159.9 km                 310.0 degrees"));
  EXPECT_EQ(console.ViewportTop(), 5);
}

TEST_F(ScreenTest, LatLongDistanceRefusesTheSamePlaceAndAsksForTheDxAgain) {
  term.Type("\r\r\rN\r\r\rE");  // home 0 N 0 E
  term.Type("\r\r\rS\r\r\rE");  // DX 0 S 0 E: the same place
  term.Type("\r");              // run again: the DX station only
  term.Type("\r\r\rN45\r\r\rE");
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(term.Beeps(), 1);
  EXPECT_EQ(runAgainPrompts, 1);
  EXPECT_EQ(Row(19, 1, 30), "Locator:                JJ00AA");
  EXPECT_EQ(Row(22), Padded(" 5009.3 km              35064.9 km                  90.0 degrees"));
}

TEST_F(ScreenTest, LatLongDistanceSamePlaceThenAnyKeyLeavesWithoutResults) {
  term.Type("\r\r\rN\r\r\rE\r\r\rN\r\r\rEx");
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(22, 1, 36), "The two locations must be different!");
  EXPECT_EQ(Row(21), Padded(""));
  EXPECT_EQ(console.ViewportTop(), 5);
}

TEST_F(ScreenTest, StoredHomeIsOfferedAndKeptByAnyKeyButE) {
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  term.Press(ExtendedKey(scan::F1));
  term.Type("51\r30\r0\rN0\r0\r0\rE");
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(term.Beeps(), 1);
  EXPECT_EQ(Row(11, 1, 9), "Latitude:");
  EXPECT_EQ(Row(19, 1, 30), "Locator:                QF22LE");
  EXPECT_EQ(Row(22, 1, 10), "16888.5 km");
  EXPECT_EQ(Row(24, 37, 6), "credit");
}

TEST_F(ScreenTest, StoredHomeOfferShowsItsPromptAndMessage) {
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  EXPECT_FALSE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(22), Padded("The above default station co-ordinates are already stored on disc."));
  const std::string prompt = "<E> Enter new data   <ANY OTHER KEY> Use above data";
  EXPECT_EQ(Row(24, CentreColumn(prompt), static_cast<int>(prompt.size())), prompt);
  term.Type("e");
  EXPECT_FALSE(Run(LatLongDistanceScreen));
}

TEST_F(ScreenTest, StoredHomeRefusedWithEIsEnteredAnew) {
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  term.Type("e\r\r\rN\r\r\rE\r\r\rN45\r\r\rE");
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(19, 1, 30), "Locator:                JJ00AA");
  EXPECT_EQ(Row(22, 1, 10), " 5009.3 km");
}

TEST_F(ScreenTest, LocatorDistanceBetweenTwoEnteredLocators) {
  term.Type("jj00\r");
  term.Type("JJ00\r");  // the home's own text: refused at once
  term.Type("JN\r");    // two characters: refused, the DX header redrawn
  term.Type("IO91WM");
  ASSERT_TRUE(Run(LocatorDistanceScreen));
  EXPECT_EQ(BeepsHeard(), 2);
  EXPECT_EQ(Row(13, 1, 9), "Latitude:");
  EXPECT_EQ(Row(12, 41, 9), "Latitude:");
  EXPECT_EQ(Row(19, 41, 25), "East or West            W");
  EXPECT_EQ(Row(21, 1, 10), "SHORT PATH");
}

TEST_F(ScreenTest, LocatorDistanceFromAStoredHome) {
  session.MenuOption = 4;
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  term.Type(" QF22\r");  // differs from the stored text, so it is computed
  ASSERT_TRUE(Run(LocatorDistanceScreen));
  EXPECT_EQ(Row(11, 1, 30), "Locator:                QF22LE");
  EXPECT_EQ(Row(12, 1, 9), "Latitude:");
  EXPECT_EQ(Row(12, 41, 9), "Latitude:");
  EXPECT_EQ(Row(21, 1, 10), "SHORT PATH");
}

}  // namespace
}  // namespace qth
