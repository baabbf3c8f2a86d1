#include <gtest/gtest.h>

#include <cstdlib>

#include "stations.h"
#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Builds a station from the parts as given, the leading true being Known. Nothing here ties the
// locator to the co-ordinates, so a record meant to be read back needs the matching one from the
// caller.
HomeStation Station(float latD, float latM, float latS, const char* ns, float lonD, float lonM,
                    float lonS, const char* ew, const char* locator) {
  return {true, latD, latM, latS, ns, lonD, lonM, lonS, ew, locator};
}

TEST(HomeStationFileText, HeaderIsFortyBytesWithByte150) {
  std::string text = HomeStationFileText(Melbourne());
  // Stops the test if the text is too short, because text[16] below would then read out of range.
  // 42 is the 40 header bytes plus CR and LF.
  ASSERT_GE(text.size(), 42u);
  EXPECT_EQ(text.substr(0, 42), Header + "\r\n");
  // Plain char may be signed, and byte 150 would then compare as -106.
  EXPECT_EQ(static_cast<unsigned char>(text[16]), 150);
  EXPECT_EQ(Header.size(), 40u);
}

TEST(HomeStationFileText, NumberFieldsFillFourteenColumnsEach) {
  struct Case {
    const char* name;
    HomeStation home;
    std::string expected;
  };
  const std::string zeros = " 0" + Blanks(12) + " 0" + Blanks(12) + " 0" + Blanks(12);
  // A number is a blank, its digits and padding up to 14 columns: " 37.5" takes 5 columns and 9
  // blanks, and 0.5 is written without its leading zero. " 1.234568E+12 " with its closing blank
  // already fills 14, so a whole empty field follows it and the next number starts 28 columns in.
  const Case cases[] = {
      {"Melbourne", Melbourne(), MelbourneFile()},
      {"origin", Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"),
       Header + "\r\n" + zeros + "N\r\n" + zeros + "E\r\nJJ00AA\r\n"},
      {"degrees with a point", Station(37.5f, 0, 0, "N", 0, 0, 0, "W", "JM07AM"),
       Header + "\r\n" + " 37.5" + Blanks(9) + " 0" + Blanks(12) + " 0" + Blanks(12) + "N\r\n" +
           zeros + "W\r\nJM07AM\r\n"},
      {"a text as wide as a field", Station(1.234568e12f, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"),
       Header + "\r\n" + " 1.234568E+12 " + Blanks(14) + " 0" + Blanks(12) + " 0" + Blanks(12) +
           "N\r\n" + zeros + "E\r\nJJ00AA\r\n"},
      {"fractional seconds", Station(1, 2, 0.5f, "S", 3, 4, 59.99f, "E", "JI18MX"),
       Header + "\r\n" + " 1" + Blanks(12) + " 2" + Blanks(12) + " .5" + Blanks(11) + "S\r\n" +
           " 3" + Blanks(12) + " 4" + Blanks(12) + " 59.99" + Blanks(8) + "E\r\nJI18MX\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeStationFileText(c.home), c.expected) << c.name;
}

// A station as the store screen makes it: the locator its co-ordinates give.
HomeStation Stored(float latD, float latM, float latS, float lonD, float lonM, float lonS) {
  HomeStation home = Station(latD, latM, latS, "N", lonD, lonM, lonS, "E", "");
  // The reader refuses a locator that does not fit the co-ordinates, so a fixed one here would
  // make the round trip fail.
  home.Locator = PositionToLocator(HomeStationPosition(home));
  return home;
}

// The values of at most five typed characters (digits and at most one point)
// up to the longitude limit, as the entry form rounds them to single precision.
std::vector<std::string> TypableTexts() {
  // texts holds the strings of the current length, while all gathers the accepted ones of each
  // length. The same value comes up under several spellings, such as 1, 01 and 1., and a lone
  // point counts as 0 because strtof finds no number in it.
  std::vector<std::string> all, texts = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const auto& t : texts)
      for (char ch : std::string("0123456789.")) {
        if (ch == '.' && t.find('.') != std::string::npos) continue;
        longer.push_back(t + ch);
      }
    texts = longer;
    for (const auto& t : texts)
      if (std::strtof(t.c_str(), nullptr) <= 180) all.push_back(t);
  }
  return all;
}

// Each typable value in each part the form lets it reach, the parts after a
// point left at 0 and 90 degrees of latitude capped at 89 59 0 as the form
// does: every one of them loads and reads back exactly.
TEST(HomeStationFileText, EveryTypableValueReadsBackExactly) {
  int checked = 0;
  for (const std::string& t : TypableTexts()) {
    const float value = std::strtof(t.c_str(), nullptr);
    const bool point = t.find('.') != std::string::npos;
    std::vector<HomeStation> stations = {Stored(0, 0, 0, value, 0, 0)};
    if (value < 90) stations.push_back(Stored(value, 0, 0, 1, 2, 3));
    if (value == 90) stations.push_back(Stored(89, 59, 0, 1, 2, 3));
    // The limit is a float as well, so a typed 59.99 passes: as a float it is about 59.9900017,
    // which is more than the double 59.99.
    if (value <= 59.99f) {
      // A point in the minutes forces the seconds to 0, since the reader rejects 48.5 minutes
      // followed by 30 seconds. Whole minutes get the largest seconds, 59.99.
      stations.push_back(Stored(1, value, point ? 0 : 59.99f, 2, 0, value));
      stations.push_back(Stored(89, 0, value, 180, value, point ? 0 : 7));
    }
    for (const HomeStation& home : stations) {
      HomeStation read;
      ASSERT_TRUE(ReadHomeStationText(HomeStationFileText(home), read)) << t << " " << home.Locator;
      ASSERT_TRUE(SameRecord(read, home)) << t;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30000);
}

TEST(ReadHomeStationText, FollowsTheReadingRules) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Numbers end at a comma, a blank or a line end, so the columns do not matter, and the header is
  // skipped without comparing its text. 4.8D+01 reads as 48, with D serving as an exponent letter
  // like E, and byte 26 ends the data whatever follows it.
  const Case cases[] = {
      {"as written", MelbourneFile()},
      {"commas between items", "header\r\n37,48,30,S\r\n144,58,0,E\r\nQF22LE\r\n"},
      {"one line of commas", "header,37,48,30,S,144,58,0,E,QF22LE"},
      {"blanks before and after numbers",
       "  header\r\n   37   48 30     S\r\n144 58 0 E\r\nQF22LE"},
      {"blanks then a comma", "h\r\n37  ,48  ,30  ,S\r\n144 ,  58 , 0 ,E\r\nQF22LE\r\n"},
      {"no line end at the end", MelbourneFile().substr(0, MelbourneFile().size() - 2)},
      {"byte 26 after the data", MelbourneFile() + "\x1a" + "garbage\x1b[2J"},
      {"exponent forms", "h\r\n3.7E1 4.8D+01 30 S\r\n144 58 0 E\r\nQF22LE\r\n"},
      {"line feeds only", "header\n37 48 30 S\n144 58 0 E\nQF22LE\n"},
      {"line feeds after the padding", Header + "\n 37" + Blanks(11) + " 48" + Blanks(11) + " 30" +
                                           Blanks(11) + "S\n 144 58 0 E\nQF22LE\n"},
      {"the two line ends mixed", "header\r\n37 48 30 S\n144 58 0 E\r\nQF22LE"},
  };
  for (const auto& c : cases) {
    HomeStation home;
    EXPECT_TRUE(ReadHomeStationText(c.bytes, home)) << c.name;
    EXPECT_TRUE(SameRecord(home, Melbourne())) << c.name;
    // Reading text leaves OnDisc unset; LoadHomeStation sets it, as LoadsWhatWasSaved checks.
    EXPECT_FALSE(home.OnDisc) << c.name;
  }
}

class HomeStationFileTest : public ::testing::Test {
 protected:
  ScratchDirectory dir;
  // Declared after dir because its initialiser uses dir, and members are initialised in order of
  // declaration.
  std::filesystem::path file = dir / "QTHGR30.DAT";
};

TEST_F(HomeStationFileTest, FirstRunCreatesAnEmptyFile) {
  // Starts filled, so the check on Known shows that the load cleared it.
  HomeStation home = Melbourne();
  LoadHomeStation(home, file);
  EXPECT_FALSE(home.Known);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(HomeStationFileTest, LoadsWhatWasSaved) {
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  HomeStation home;
  LoadHomeStation(home, file);
  EXPECT_TRUE(SameRecord(home, Melbourne()));
  EXPECT_TRUE(home.OnDisc);
}

// Files the store screen could never have written: no station is taken from
// them, and the file stays as it is for the user to look at.
TEST_F(HomeStationFileTest, UnusableFilesLeaveNoStationAndAreNotTouched) {
  const std::string good = MelbourneFile();
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    // Changes the first match. If from does not occur, find gives npos and replace throws
    // out_of_range, so a mistyped case cannot quietly test the good file.
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  auto latitude = [&good, &replace](const std::string& line) {
    // Skips the 42 bytes of header and line end and takes 43: three fields of 14 and the
    // hemisphere letter. The line end after them stays.
    return replace(good.substr(42, 43), line);
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cuts follow the layout: 42 bytes of header line plus 45 of latitude line end just before
  // the longitude, and dropping the last 3 bytes leaves QF22L. 1E99 is beyond the range of a
  // float. The last two locators are well formed and fail because the co-ordinates give QF22LE.
  const Case cases[] = {
      {"end of data first", "\x1a" + good},
      {"cut after the latitude", good.substr(0, 42 + 45)},
      {"cut in the locator", good.substr(0, good.size() - 3)},
      {"byte 26 before the longitude", good.substr(0, 42 + 45) + "\x1a" + good.substr(42 + 45)},
      {"letters in a number", replace(" 48 ", " 4x8 ")},
      {"a sign after the digits", replace(" 48 ", " 48- ")},
      {"infinity", replace(" 48 ", " inf ")},
      {"not a number", replace(" 48 ", " nan ")},
      {"hexadecimal", replace(" 48 ", " 0x30 ")},
      {"empty number", "h\r\n37,,30,S\r\n144,58,0,E\r\nQF22LE\r\n"},
      {"latitude of 90 degrees", replace(" 37 ", " 90 ")},
      {"negative degrees", replace(" 37 ", " -1 ")},
      {"longitude beyond 180", replace(" 144 ", " 180.5 ")},
      {"minutes of 60", replace(" 48 ", " 60 ")},
      {"seconds above 59.99", replace(" 30 ", " 59.995 ")},
      {"huge exponent", replace(" 30 ", " 1E99 ")},
      {"lower-case hemisphere", replace("S\r\n", "s\r\n")},
      {"other hemisphere letter", replace("S\r\n", "E\r\n")},
      {"two letters", replace("S\r\n", "SN\r\n")},
      {"short locator", replace("QF22LE", "QF22L")},
      {"long locator", replace("QF22LE", "QF22LEX")},
      {"field letter beyond R", replace("QF22LE", "SF22LE")},
      {"subsquare beyond X", replace("QF22LE", "QF22LY")},
      {"letter for a digit", replace("QF22LE", "QFA2LE")},
      {"lower-case locator", replace("QF22LE", "qf22le")},
      {"blank after the locator", replace("QF22LE", "QF22LE ")},
      {"terminal control in the locator", replace("QF22LE", "\x1b[2J\x1b")},
      // The form leaves the parts after one typed with a point at 0.
      {"degrees with a fraction, then minutes and seconds",
       latitude(" 37.5          30            30            S")},
      {"degrees with a fraction, then seconds",
       latitude(" 37.5          0             30            S")},
      {"minutes with a fraction, then seconds",
       latitude(" 37            48.5          30            S")},
      {"longitude minutes with a fraction, then seconds",
       "h\r\n37 48 30 S\r\n144 58.5 1 E\r\nQF22LE\r\n"},
      {"the locator of another place", replace("QF22LE", "AA00AA")},
      {"the locator of the next subsquare", replace("QF22LE", "QF22LF")},
  };
  for (const auto& c : cases) {
    WriteBytes(file, c.bytes);
    HomeStation home = Melbourne();
    LoadHomeStation(home, file);
    EXPECT_FALSE(home.Known) << c.name;
    EXPECT_FALSE(home.OnDisc) << c.name;
    EXPECT_EQ(ReadBytes(file), c.bytes) << c.name;
  }
}

TEST_F(HomeStationFileTest, AFileThatCannotBeMadeOrReadLeavesNoStation) {
  std::filesystem::create_directory(dir / "a directory");
  WriteBytes(dir / "plain", "x");
  const std::filesystem::path paths[] = {dir / "a directory", dir / "missing" / "QTHGR30.DAT",
                                         dir / "plain" / "QTHGR30.DAT"};
  for (const auto& path : paths) {
    HomeStation home = Melbourne();
    LoadHomeStation(home, path);
    EXPECT_FALSE(home.Known) << path;
  }
  // The load may create the file, but not the directories leading to it.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(HomeStationFileTest, SaveReplacesTheWholeFileAndLeavesNothingElse) {
  // Longer than the 140 bytes of the new file, so writing over it without truncating would leave
  // 360 x's at the end.
  WriteBytes(file, std::string(500, 'x'));
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
}

TEST_F(HomeStationFileTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  const std::string old = MelbourneFile();
  HomeStation other = Melbourne();
  other.LatHemisphere = "N";
  other.Locator = "QM27LO";

  WriteBytes(file, old);
  std::filesystem::create_directory(dir / "taken");
  EXPECT_FALSE(SaveHomeStationFile(other, dir / "taken")) << "target is a directory";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  EXPECT_FALSE(SaveHomeStationFile(other, dir / "missing" / "QTHGR30.DAT")) << "no directory";
  EXPECT_FALSE(SaveHomeStationFile(other, file / "QTHGR30.DAT")) << "a file for a directory";
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"QTHGR30.DAT", "taken"}));
}

// Taking the write permission away (on Windows: setting the read-only
// attribute) keeps the stored station from being replaced.
TEST_F(HomeStationFileTest, AReadOnlyFileIsKept) {
  using std::filesystem::perms;
  WriteBytes(file, MelbourneFile());
  std::filesystem::permissions(file, perms::owner_write | perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(SaveHomeStationFile(Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"), file));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
  // With the permission back the same save succeeds, which shows that the missing write bit caused
  // the refusal.
  std::filesystem::permissions(file, perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_TRUE(SaveHomeStationFile(Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"), file));
}

// The file lies in the current directory, whatever its name is written in.
TEST(HomeStationFileInAnyDirectory, ANameBeyondAsciiServes) {
  TemporaryDirectory parent("qth-storage");
  const std::filesystem::path dir = parent.Path() / std::filesystem::path(u8"Zürich Ωμέγα 東京");
  std::filesystem::create_directory(dir);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  HomeStation home;
  // No file exists yet, so this load creates the empty one that the save then replaces.
  LoadHomeStation(home, HomeStationFileName);
  const bool saved = SaveHomeStationFile(Melbourne(), HomeStationFileName);
  HomeStation loaded;
  LoadHomeStation(loaded, HomeStationFileName);
  // Put back before any check: the current directory belongs to the whole process, and later tests
  // would inherit this one.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(home.Known);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(SameRecord(loaded, Melbourne()));
  EXPECT_EQ(ReadBytes(dir / HomeStationFileName), MelbourneFile());
}

}  // namespace
}  // namespace qth
