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

// A thousandth of a second of arc, 3 cm, apart: no longer the same place,
// but too close for the central angle to hold in double precision.
TEST_F(ScreenTest, LatLongDistanceBetweenStationsCentimetresApart) {
  term.Type("51\r30\r0\rN0\r0\r0\rE");
  term.Type("51\r30\r0.001N0\r0\r0\rE");
  ASSERT_TRUE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(22), Padded("    0.0 km              40032.0 km                   0.0 degrees"));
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
  // A station whose store the disc refused is offered as one in memory only.
  session.Home.OnDisc = false;
  EXPECT_FALSE(Run(LocatorDistanceScreen));
  EXPECT_EQ(Row(22),
            Padded("The above default station co-ordinates are held in memory only, not on disc."));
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

namespace qth {
namespace {

// A stored home kept and a DX typed with the same parts is the same place,
// fractions included; RETURN then asks for the DX station only.
TEST_F(ScreenTest, StoredHomeAndTheSameDxTypedAreTheSamePlace) {
  struct Case {
    float latDeg, latMin, latSec, lonDeg;
    const char* dxKeys;
  };
  const Case cases[] = {
      {37, 48, 59.99f, 144, "37\r48\r59.99S144\r0\r0\rE"},
      {37.5f, 0, 0, 144, "37.5\rS144\r0\r0\rE"},
      {0, 30.5f, 0, 180, "0\r30.5\rS180\r0\r0\rE"},
  };
  for (const auto& c : cases) {
    ScriptedTerminal keys;
    Console screen{keys};
    Session s{screen};
    int prompts = 0;
    s.RunAgainPrompt = [&] {
      ++prompts;
      return screen.WaitKey() == "\r";
    };
    s.MenuOption = 3;
    s.Home = {true, c.latDeg, c.latMin, c.latSec, "S", c.lonDeg, 0, 0, "E", "QF22LE"};
    keys.Type("x");
    keys.Type(c.dxKeys);
    keys.Type("x");
    screen.DrawStatusLine();
    LatLongDistanceScreen(s);
    EXPECT_EQ(prompts, 1) << c.dxKeys;
    EXPECT_EQ(screen.Screen().Text(22, 1, 36), "The two locations must be different!") << c.dxKeys;
    EXPECT_EQ(screen.Screen().Text(21, 1, 80), std::string(80, ' ')) << c.dxKeys;
  }
}

// Refusing the stored home removes its display before the form is drawn.
TEST_F(ScreenTest, RefusedStoredHomeLeavesNothingBehindTheForm) {
  session.MenuOption = 3;
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  term.Type("E45.5\rN10.5\rE");
  EXPECT_FALSE(Run(LatLongDistanceScreen));
  EXPECT_EQ(Row(12, 1, 40), "           Minutes      0               ");
  EXPECT_EQ(Row(13, 1, 40), "           Seconds      0               ");
  EXPECT_EQ(Row(16, 1, 40), "           Minutes      0               ");
  EXPECT_EQ(Row(22), Padded(""));
}

// Option 4: the stored text typed as DX is refused without a message and
// without the length rule; a short DX redraws the right half's header line.
TEST_F(ScreenTest, LocatorDistanceRefusesTheStoredHomeTextAsDx) {
  session.MenuOption = 4;
  StoreHome("QF22LE", 37, 48, 'S', 144, 58, 'E');
  term.Type("xqf22leJO\rJO65");
  term.Type("\r");
  ASSERT_TRUE(Run(LocatorDistanceScreen));
  EXPECT_EQ(BeepsHeard(), 3);  // offer, identity, length
  EXPECT_EQ(Row(9, 41, 40), Padded("DX STATION").substr(0, 40));
  EXPECT_EQ(Row(11, 41, 40), Padded("Locator:                JO65").substr(0, 40));
  EXPECT_EQ(Row(21, 1, 10), "SHORT PATH");
}

}  // namespace
}  // namespace qth
