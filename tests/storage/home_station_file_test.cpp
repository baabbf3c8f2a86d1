#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

HomeStation Station(float latD, float latM, float latS, const char* ns, float lonD, float lonM,
                    float lonS, const char* ew, const char* locator) {
  return {true, latD, latM, latS, ns, lonD, lonM, lonS, ew, locator};
}

TEST(HomeStationFileText, HeaderIsFortyBytesWithByte150) {
  std::string text = HomeStationFileText(Melbourne());
  ASSERT_GE(text.size(), 42u);
  EXPECT_EQ(text.substr(0, 42), Header + "\r\n");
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
  const Case cases[] = {
      {"Melbourne", Melbourne(), MelbourneFile()},
      {"origin", Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"),
       Header + "\r\n" + zeros + "N\r\n" + zeros + "E\r\nJJ00AA\r\n"},
      {"degrees with a point", Station(37.5f, 0, 0, "N", 0, 0, 0, "W", "JM77AM"),
       Header + "\r\n" + " 37.5" + Blanks(9) + " 0" + Blanks(12) + " 0" + Blanks(12) + "N\r\n" +
           zeros + "W\r\nJM77AM\r\n"},
      {"a text as wide as a field", Station(1.234568e12f, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"),
       Header + "\r\n" + " 1.234568E+12 " + Blanks(14) + " 0" + Blanks(12) + " 0" + Blanks(12) +
           "N\r\n" + zeros + "E\r\nJJ00AA\r\n"},
      {"fractional seconds", Station(1, 2, 0.5f, "S", 3, 4, 59.99f, "E", "JI18CX"),
       Header + "\r\n" + " 1" + Blanks(12) + " 2" + Blanks(12) + " .5" + Blanks(11) + "S\r\n" +
           " 3" + Blanks(12) + " 4" + Blanks(12) + " 59.99" + Blanks(8) + "E\r\nJI18CX\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeStationFileText(c.home), c.expected) << c.name;
}

// Every value of at most five typed characters (digits and one point) up to
// the longitude limit, as the entry form rounds it to single precision.
TEST(HomeStationFileText, EveryTypableValueReadsBackExactly) {
  std::vector<std::string> texts = {""};
  int checked = 0;
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const auto& t : texts)
      for (char ch : std::string("0123456789.")) {
        if (ch == '.' && t.find('.') != std::string::npos) continue;
        longer.push_back(t + ch);
      }
    texts = longer;
    for (const auto& t : texts) {
      float value = std::strtof(t.c_str(), nullptr);
      if (value > 180) continue;
      HomeStation home = Station(std::min(value, 89.99f), std::min(value, 59.99f), 0, "N", value, 0,
                                 std::min(value, 59.99f), "E", "JJ00AA");
      HomeStation read;
      ASSERT_TRUE(ReadHomeStationText(HomeStationFileText(home), read)) << t;
      ASSERT_TRUE(SameRecord(read, home)) << t;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10000);
}

TEST(ReadHomeStationText, FollowsTheReadingRules) {
  struct Case {
    const char* name;
    std::string bytes;
  };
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
  };
  for (const auto& c : cases) {
    HomeStation home;
    EXPECT_TRUE(ReadHomeStationText(c.bytes, home)) << c.name;
    EXPECT_TRUE(SameRecord(home, Melbourne())) << c.name;
  }
}

class HomeStationFileTest : public ::testing::Test {
 protected:
  ScratchDirectory dir;
  std::filesystem::path file = dir / "QTHGR30.DAT";
};

TEST_F(HomeStationFileTest, FirstRunCreatesAnEmptyFile) {
  HomeStation home = Melbourne();
  LoadHomeStation(home, file);
  EXPECT_FALSE(home.Known);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(HomeStationFileTest, StartingRemovesTemporariesOfEndedRunsOnly) {
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string stale = "QTHGR30.DAT." + std::to_string(ended) + ".0.tmp";
  const std::string live = "QTHGR30.DAT." + std::to_string(::getpid()) + ".0.tmp";
  for (const std::string& name : {stale, live, std::string("QTHGR30.DAT.notes.tmp")})
    std::ofstream(dir.path() / name) << "half a station";
  HomeStation home;
  LoadHomeStation(home, file);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / stale));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / live));
  EXPECT_TRUE(std::filesystem::exists(dir / "QTHGR30.DAT.notes.tmp"));
}

TEST_F(HomeStationFileTest, LoadsWhatWasSaved) {
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  HomeStation home;
  LoadHomeStation(home, file);
  EXPECT_TRUE(SameRecord(home, Melbourne()));
}

// Files the store screen could never have written: no station is taken from
// them, and the file stays as it is for the user to look at.
TEST_F(HomeStationFileTest, UnusableFilesLeaveNoStationAndAreNotTouched) {
  const std::string good = MelbourneFile();
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"end of data first", "\x1a" + good},
      {"cut after the latitude", good.substr(0, 42 + 45)},
      {"cut in the locator", good.substr(0, good.size() - 3)},
      {"byte 26 before the longitude", good.substr(0, 42 + 45) + "\x1a" + good.substr(42 + 45)},
      {"line feeds only", "header\n37 48 30 S\n144 58 0 E\nQF22LE\n"},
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
  };
  for (const auto& c : cases) {
    WriteBytes(file, c.bytes);
    HomeStation home = Melbourne();
    LoadHomeStation(home, file);
    EXPECT_FALSE(home.Known) << c.name;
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
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(HomeStationFileTest, SaveReplacesTheWholeFileAndLeavesNothingElse) {
  WriteBytes(file, std::string(500, 'x'));
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
}

TEST_F(HomeStationFileTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  const std::string old = MelbourneFile();
  HomeStation other = Melbourne();
  other.LatHemisphere = "N";
  other.Locator = "QM27LO";

  WriteBytes(file, old);
  {
    FileSizeLimit discFull(20);
    EXPECT_FALSE(SaveHomeStationFile(other, file)) << "disc full";
  }
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});

  std::filesystem::create_directory(dir / "taken");
  EXPECT_FALSE(SaveHomeStationFile(other, dir / "taken")) << "target is a directory";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  EXPECT_FALSE(SaveHomeStationFile(other, dir / "missing" / "QTHGR30.DAT")) << "no directory";
  EXPECT_FALSE(SaveHomeStationFile(other, file / "QTHGR30.DAT")) << "a file for a directory";
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"QTHGR30.DAT", "taken"}));
}

TEST_F(HomeStationFileTest, SignalsAreHeldOnlyWhileSaving) {
  sigset_t before, after;
  ::sigprocmask(SIG_SETMASK, nullptr, &before);
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_FALSE(SaveHomeStationFile(Melbourne(), dir / "missing" / "x"));
  ::sigprocmask(SIG_SETMASK, nullptr, &after);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

}  // namespace
}  // namespace qth
