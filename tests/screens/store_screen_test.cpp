/*
 * Drives StoreHomeStationScreen with scripted keys and checks the screen, the station in memory
 * and the file on disc. A known station is offered first, and E leads on to the form; without one
 * the form comes at once. After the form, S stores the entry, RETURN starts again and any other
 * key discards it. Keys have to be queued before Run, because a screen that waits with none left
 * throws ScriptExhausted.
 */
#include <gtest/gtest.h>

#include "screens.h"
#include "scripted_terminal.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

// The keys that enter each station into the coordinate form.
const char* const MelbourneKeys = "37\r48\r30\rS144\r58\r\rE";
// A bare RETURN leaves a number at zero.
const char* const OriginKeys = "\r\r\rN\r\r\rE";
const char* const PointDegreesKeys = "37.5\rN\r\r\rW";  // the point ends the latitude

const std::string OfferPrompt = "<E> Enter new data   <ANY OTHER KEY> Retain existing data";
const std::string StorePrompt =
    "<S> store this data on disc  <ENTER> run again  <ANY OTHER KEY> exit";
const std::string Credit = "credit line";

// Each number fills 14 columns, here a blank, the digit and 12 blanks, with the hemisphere letter
// right after the third.
std::string OriginFile() {
  const std::string zeros =
      " 0" + std::string(12, ' ') + " 0" + std::string(12, ' ') + " 0" + std::string(12, ' ');
  return Header + "\r\n" + zeros + "N\r\n" + zeros + "E\r\nJJ00AA\r\n";
}

// The members live for a whole test, so a second Run finds the station, the form fields and the
// file as the first one left them.
class StoreScreenTest : public ::testing::Test {
 protected:
  StoreScreenTest() {
    console.CreditLine = Credit;
    console.StatusText = Credit;
    console.SetColours(TextColour, BackgroundColour);
    console.DrawStatusLine();
  }

  // Stores Melbourne in memory and on disc, as a previous run would have.
  void HaveMelbourneStored() {
    // Memory, the OnDisc mark and the file have to agree, as the offer's wording depends on the
    // mark and the tests compare the file's bytes.
    home = Melbourne();
    home.OnDisc = true;
    WriteBytes(file, MelbourneFile());
  }
  void Run() { StoreHomeStationScreen(context); }
  // Melbourne stored, then the origin entered anew and stored while the
  // file is read-only, which the store refuses as it does a full disc.
  void StoreOriginWhereTheDiscRefuses() {
    using std::filesystem::perms;
    // The file has to be written before its write permission is taken away below.
    HaveMelbourneStored();
    term.Type("E");
    term.Type(OriginKeys);
    term.Type("S");
    std::filesystem::permissions(file,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    Run();
    // Gives the permission back, so that a later store in the same test can succeed.
    std::filesystem::permissions(file, perms::owner_write, std::filesystem::perm_options::add);
  }

  std::string Row(int row) { return console.Screen().Text(row, 1, 80); }
  static std::string Line(std::string text) {
    text.resize(80, ' ');
    return text;
  }
  // The column is worked out from the length of the text, so the wording has to match in full for
  // its place to be right.
  bool StatusShows(const std::string& text) {
    return console.Screen().Text(24, CentreColumn(text), static_cast<int>(text.size())) == text;
  }
  // The first line stands for the whole block of hints.
  bool HintsShown() {
    const std::string first =
        "If your Degree or Minute entry includes a decimal point, the program";
    return console.Screen().Text(5, CentreColumn(first), static_cast<int>(first.size())) == first;
  }

  // The order of the members matters: the file path is made from the directory, the console from
  // the terminal, and the context from nearly all of them, so it comes last.
  ScratchDirectory dir;
  std::filesystem::path file = dir / "QTHGR30.DAT";
  ScriptedTerminal term;
  Console console{term};
  EntryFields fields;
  Station current;
  std::string computedLocator;
  HomeStation home;
  StoreScreenContext context{console, fields, current, computedLocator, home, file};
};

TEST_F(StoreScreenTest, WithNoStationStoredGoesStraightToTheFormAndStores) {
  term.Type(MelbourneKeys);
  term.Type("S");
  Run();
  // The beep belongs to the offer, which is not made here.
  EXPECT_EQ(term.Beeps(), 0);
  EXPECT_TRUE(HintsShown());
  EXPECT_EQ(Row(9), Line("HOME STATION"));
  EXPECT_EQ(Row(11).substr(0, 9), "Latitude:");
  EXPECT_EQ(Row(14).substr(0, 25), "North or South (N/S)  ? S");
  EXPECT_EQ(Row(18).substr(0, 25), "East or West (E/W)    ? E");
  EXPECT_EQ(Row(19), Line(""));
  // After the form the locator stands on row 20 with row 19 empty; the display of a stored station
  // has it on row 19.
  EXPECT_EQ(Row(20), Line("Locator:                QF22LE"));
  EXPECT_EQ(Row(22), Line("Home station location data has been saved."));
  EXPECT_TRUE(StatusShows(StorePrompt));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_TRUE(SameRecord(home, Melbourne()));
  EXPECT_EQ(term.KeysLeft(), 0u);
}

TEST_F(StoreScreenTest, StoresWhatTheFormLeft) {
  struct Case {
    std::string keys;
    std::string file;
  };
  const Case cases[] = {
      {std::string(OriginKeys) + "s", OriginFile()},
      {std::string(PointDegreesKeys) + "S",
       Header + "\r\n" + " 37.5" + std::string(9, ' ') + " 0" + std::string(12, ' ') + " 0" +
           std::string(12, ' ') + "N\r\n" + " 0" + std::string(12, ' ') + " 0" +
           std::string(12, ' ') + " 0" + std::string(12, ' ') + "W\r\nJM07AM\r\n"},
  };
  for (const auto& c : cases) {
    // Forgets the station of the case before, or the offer would take the first key.
    home = HomeStation{};
    ScriptedTerminal keys;
    Console screen{keys};
    // Terminal and console are new for each case, but the form fields, the current station and the
    // computed locator are shared, so nothing left from the first case may show up in the second.
    StoreScreenContext store{screen, fields, current, computedLocator, home, file};
    keys.Type(c.keys);
    StoreHomeStationScreen(store);
    EXPECT_EQ(ReadBytes(file), c.file) << c.keys;
    // Reading the file back has to give the same record as the one the screen left in memory.
    HomeStation loaded;
    LoadHomeStation(loaded, file);
    EXPECT_TRUE(SameRecord(loaded, home)) << c.keys;
  }
  // The station is still that of the last case: 37.5 * 3600 = 135000, and 0 west equals 0 east.
  EXPECT_EQ(HomeStationPosition(home), (Position{135000, 0}));
}

TEST_F(StoreScreenTest, OffersTheStoredStationAndKeepsItOnAnyOtherKey) {
  // S and RETURN have a meaning at the store prompt but count as any other key here.
  const KeyCode keys[] = {"x", "S", "\r", ExtendedKey(scan::F1), ExtendedKey(scan::Up)};
  for (const KeyCode& key : keys) {
    HaveMelbourneStored();
    term.Press(key);
    Run();
    EXPECT_EQ(Row(9), Line("HOME STATION"));
    EXPECT_EQ(Row(11), Line("Latitude:  Degrees      37"));
    EXPECT_EQ(Row(19), Line("Locator:                QF22LE"));
    // The longer offer text is blanked before the shorter answer goes in.
    EXPECT_EQ(Row(22), Line("The above default data will be retained in memory."));
    EXPECT_TRUE(StatusShows(OfferPrompt));
    EXPECT_TRUE(SameRecord(home, Melbourne()));
    EXPECT_EQ(ReadBytes(file), MelbourneFile());
  }
}

TEST_F(StoreScreenTest, TheOfferSaysTheStationIsStoredBeforeTheKey) {
  HaveMelbourneStored();
  // With no key queued the run breaks off at the offer, which leaves the screen as the user sees
  // it before answering.
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(term.Beeps(), 1);
  EXPECT_TRUE(HintsShown());
  EXPECT_EQ(Row(22), Line("The above default station co-ordinates are already stored on disc."));
  EXPECT_TRUE(StatusShows(OfferPrompt));
}

TEST_F(StoreScreenTest, EnterAtTheOfferReplacesTheStoredStation) {
  for (const char* enter : {"E", "e"}) {
    // Stores Melbourne again in each round, so that the second one also has something to replace.
    HaveMelbourneStored();
    term.Type(enter);
    term.Type(OriginKeys);
    term.Type("S");
    Run();
    EXPECT_EQ(Row(20), Line("Locator:                JJ00AA")) << enter;
    EXPECT_EQ(Row(22), Line("Home station location data has been saved.")) << enter;
    EXPECT_EQ(ReadBytes(file), OriginFile()) << enter;
    EXPECT_EQ(home.Locator, "JJ00AA") << enter;
    EXPECT_TRUE(home.Known);
  }
}

TEST_F(StoreScreenTest, ReturnAtTheStorePromptStartsAnEmptyForm) {
  HaveMelbourneStored();
  term.Type("E");
  term.Type(OriginKeys);
  term.Type("\r");
  // An empty form shows the entry field only in the row being filled; the rows after it appear as
  // the entry goes on.
  EXPECT_THROW(Run(), ScriptExhausted);  // waiting in the first field again
  EXPECT_TRUE(HintsShown());
  EXPECT_TRUE(StatusShows(Credit));
  EXPECT_EQ(Row(9), Line("HOME STATION"));
  EXPECT_EQ(Row(11), Line("Latitude:  Degrees      _____"));
  EXPECT_EQ(Row(12), Line("           Minutes"));
  EXPECT_EQ(Row(15), Line(""));
  EXPECT_EQ(Row(20), Line(""));
  // RETURN stores nothing, so the old station stays both in memory and on disc.
  EXPECT_TRUE(SameRecord(home, Melbourne()));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
}

TEST_F(StoreScreenTest, ReturnThenStoreKeepsOnlyTheSecondEntry) {
  // Both entries are made within a single Run, and the locator and the file have to come from the
  // second alone.
  term.Type(MelbourneKeys);
  term.Type("\r");
  term.Type(OriginKeys);
  term.Type("s");
  Run();
  EXPECT_EQ(ReadBytes(file), OriginFile());
  EXPECT_EQ(Row(20), Line("Locator:                JJ00AA"));
}

TEST_F(StoreScreenTest, AnyOtherKeyAtTheStorePromptDiscards) {
  // E asks for a new entry at the offer, but at this prompt it discards like the rest.
  const KeyCode keys[] = {"x", "E", " ", ExtendedKey(scan::F10), ExtendedKey(scan::Down)};
  // The rounds without a stored station have to come first, because HaveMelbourneStored leaves a
  // known station and a file behind.
  for (bool stored : {false, true}) {
    for (const KeyCode& key : keys) {
      if (stored) {
        HaveMelbourneStored();
        term.Type("E");
      }
      term.Type(OriginKeys);
      term.Press(key);
      Run();
      // The same message appears whether or not there was a station to retain.
      EXPECT_EQ(Row(22), Line("The default data will be retained and the above discarded."));
      EXPECT_TRUE(StatusShows(StorePrompt));
      EXPECT_EQ(home.Known, stored);
      EXPECT_EQ(home.Locator, stored ? "QF22LE" : "");
      EXPECT_EQ(std::filesystem::exists(file), stored);
    }
  }
}

TEST_F(StoreScreenTest, AFailedStoreSaysSoAndKeepsTheOldFile) {
  StoreOriginWhereTheDiscRefuses();
  EXPECT_EQ(Row(22),
            Line("The data could not be saved on disc; it is kept in memory for this run only."));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  // The refused store may leave no second file in the directory either.
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
  // Memory and disc differ from here on: the new station is used for this run while the file still
  // holds the old one, and OnDisc records that.
  EXPECT_TRUE(home.Known);
  EXPECT_FALSE(home.OnDisc);
  EXPECT_EQ(home.Locator, "JJ00AA");
}

// After a store the disc refused, the offer says the station is in memory
// only, until a store reaches the disc.
TEST_F(StoreScreenTest, TheOfferSaysWhetherTheDiscHoldsTheStation) {
  std::vector<std::string> offers;
  // The offer's text has to be caught while the screen waits, since the answer to the key
  // overwrites row 22. The check of the prompt leaves out the waits in the form and at the store
  // prompt.
  term.OnWait([&] {
    if (StatusShows(OfferPrompt)) offers.push_back(Row(22));
  });
  // Makes the first offer, with Melbourne still on disc, and ends with the origin in memory only.
  StoreOriginWhereTheDiscRefuses();
  // The file can be written again by now, so this store reaches the disc and sets OnDisc.
  term.Type("E");
  term.Type(OriginKeys);
  term.Type("S");
  Run();
  // Any key but E will do, as this run is only there to bring up the third offer.
  term.Type("x");
  Run();
  const std::string onDisc = "The above default station co-ordinates are already stored on disc.";
  EXPECT_EQ(offers, (std::vector<std::string>{
                        Line(onDisc),
                        Line("The above default station co-ordinates are held in memory only, "
                             "not on disc."),
                        Line(onDisc)}));
  EXPECT_TRUE(home.OnDisc);
  EXPECT_EQ(ReadBytes(file), OriginFile());
}

}  // namespace
}  // namespace qth
