// The same stations typed into the screens and given to the command line,
// seeded at random: a screen and the command line must never disagree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>

#include "cli_test_support.h"
#include "numbers.h"
#include "screens.h"
#include "scripted_terminal.h"
#include "stations.h"

namespace qth {
namespace {

constexpr int FieldWidth = 5;
constexpr int CasesPerScreen = 1000;

// One screen pass on a stand-in terminal, with no home station stored.
class ScreenPass {
 public:
  ScreenPass() {
    console_.CreditLine = "credit";
    console_.StatusText = console_.CreditLine;
    session_.RunAgainPrompt = [] { return false; };
  }
  template <typename Screen>
  void Run(Screen screen, const std::string& keys) {
    term_.Type(keys);
    screen(session_);
  }
  int Beeps() const { return term_.Beeps(); }
  std::string Text(int row, int column, int length) const {
    std::string text = term_.Screen().Text(row, column, length);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  ScriptedTerminal term_;
  Console console_{term_};
  Session session_{console_};
};

// One angle both as keys for the coordinate form and as a command-line word.
struct TypedAngle {
  std::string keys, word;
};

// A number field as a user might fill it: up to three whole digits, maybe a
// point and up to two decimals, at most five characters, within the limit.
// Empty stands for RETURN alone.
std::string FieldText(std::mt19937& rng, float limit, bool point) {
  for (;;) {
    std::string text = std::to_string(rng() % (static_cast<unsigned>(limit) + 1));
    if (rng() % 8 == 0) text.insert(0, "0");
    if (point) {
      text += '.';
      for (unsigned decimals = rng() % 3; decimals > 0; --decimals)
        text += "0123456789"[rng() % 10];
      // ".5"; a point alone, which the form reads as 0, is no number here.
      if (text.back() != '.' && rng() % 8 == 0) text.erase(0, text.find('.'));
    }
    if (text.size() <= FieldWidth && std::strtof(text.c_str(), nullptr) <= limit) return text;
  }
}

// A field's keys: a full field ends by itself, a shorter one with RETURN.
std::string FieldKeys(const std::string& text) {
  return text.size() == FieldWidth ? text : text + "\r";
}

bool HasPoint(const std::string& text) {
  return text.find('.') != std::string::npos;
}

TypedAngle RandomAngle(std::mt19937& rng, bool latitude) {
  const float degreeLimit = latitude ? LatitudeDegreeLimit : LongitudeDegreeLimit;
  const char letters[2] = {latitude ? 'N' : 'E', latitude ? 'S' : 'W'};
  const char letter = letters[rng() % 2];
  // Which field, if any, carries the decimal point that ends the angle.
  const unsigned pointIn = rng() % 4;
  const std::string degrees = rng() % 16 == 0 ? "" : FieldText(rng, degreeLimit, pointIn == 0);
  TypedAngle angle{FieldKeys(degrees), degrees.empty() ? "0" : degrees};
  // The form asks no more after a point, nor after the pole's 90 degrees.
  const bool capped = latitude && std::strtof(degrees.c_str(), nullptr) == PoleDegrees;
  bool done = HasPoint(degrees) || capped;
  for (unsigned field = 1; field <= 2 && !done; ++field) {
    const std::string text = rng() % 16 == 0 ? "" : FieldText(rng, MinuteLimit, pointIn == field);
    angle.keys += FieldKeys(text);
    angle.word += ":" + (text.empty() ? std::string("0") : text);
    done = HasPoint(text);
  }
  angle.keys += rng() % 2 ? letter : static_cast<char>(letter - 'A' + 'a');
  angle.word += rng() % 2 ? letter : static_cast<char>(letter - 'A' + 'a');
  return angle;
}

struct TypedPosition {
  std::string keys, lat, lon;
};
TypedPosition RandomPosition(std::mt19937& rng) {
  const TypedAngle lat = RandomAngle(rng, true), lon = RandomAngle(rng, false);
  return {lat.keys + lon.keys, lat.word, lon.word};
}

std::string RandomLocator(std::mt19937& rng) {
  std::string locator;
  const int length = rng() % 2 ? 4 : 6;
  for (int i = 0; i < length; ++i) {
    const LocatorLevel& level = LocatorLevels[static_cast<std::size_t>(i / 2)];
    char ch = static_cast<char>(level.base +
                                static_cast<int>(rng() % static_cast<unsigned>(level.digits)));
    if (level.base == 'A' && rng() % 2) ch = static_cast<char>(ch - 'A' + 'a');
    locator += ch;
  }
  return locator;
}

std::string LocatorKeys(const std::string& locator) {
  return locator.size() == ScreenLocatorLength ? locator : locator + "\r";
}

std::vector<std::string> TsvFields(const std::string& out) {
  std::vector<std::string> fields;
  std::istringstream line(out.substr(out.find('\n') + 1));
  for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
  if (!fields.empty() && !fields.back().empty() && fields.back().back() == '\n')
    fields.back().pop_back();
  return fields;
}

// Row 22 of a distance screen against the command line's path. Where the
// screen refuses one place twice, the command line answers 0 km, the whole
// great ellipse and no bearing.
void ExpectSamePath(const ScreenPass& screen, const Outcome& cli, const std::string& what) {
  ASSERT_EQ(cli.status, 0) << what << "\n" << cli.err;
  const std::vector<std::string> fields = TsvFields(cli.out);
  ASSERT_EQ(fields.size(), 6u) << cli.out;
  if (screen.Text(22, 1, 36) == SamePlaceMessage) {
    EXPECT_EQ(fields[2], "0.0") << what;
    EXPECT_EQ(fields[4] + fields[5], "") << what;
    return;
  }
  EXPECT_EQ(screen.Text(22, 1, 7), fields[2]) << what;
  EXPECT_EQ(screen.Text(22, 25, 7), fields[3]) << what;
  EXPECT_EQ(screen.Text(22, 52, 5), fields[4]) << what;
}

TEST(ScreensAgree, LatLongToLocator) {
  std::mt19937 rng(1);
  for (int i = 0; i < CasesPerScreen; ++i) {
    const TypedPosition p = RandomPosition(rng);
    ScreenPass screen;
    screen.Run(LatLongToLocatorScreen, p.keys);
    const Outcome cli = RunWords({"locator", p.lat, p.lon});
    EXPECT_EQ(cli.out, screen.Text(20, 25, 6) + "\n") << p.lat << " " << p.lon << cli.err;
  }
}

TEST(ScreensAgree, LocatorToLatLong) {
  std::mt19937 rng(2);
  for (int i = 0; i < CasesPerScreen; ++i) {
    const std::string locator = RandomLocator(rng);
    ScreenPass screen;
    screen.Run(LocatorToLatLongScreen, LocatorKeys(locator));
    const std::vector<std::string> fields =
        TsvFields(RunWords({"position", locator, "--format=tsv"}).out);
    ASSERT_EQ(fields.size(), 5u) << locator;
    const std::string shown[2] = {screen.Text(13, 24, 20) + " " + screen.Text(14, 24, 20) + " " +
                                      screen.Text(15, 24, 20) + " " + screen.Text(16, 25, 1),
                                  screen.Text(17, 24, 20) + " " + screen.Text(18, 24, 20) + " " +
                                      screen.Text(19, 24, 20) + " " + screen.Text(20, 25, 1)};
    EXPECT_EQ(fields[3], shown[0]) << locator;
    EXPECT_EQ(fields[4], shown[1]) << locator;
  }
}

TEST(ScreensAgree, LatLongDistance) {
  std::mt19937 rng(3);
  for (int i = 0; i < CasesPerScreen; ++i) {
    const TypedPosition home = RandomPosition(rng);
    // Now and then the DX station typed as the home station was.
    const TypedPosition dx = rng() % 16 == 0 ? home : RandomPosition(rng);
    ScreenPass screen;
    screen.Run(LatLongDistanceScreen, home.keys + dx.keys);
    const Outcome cli = RunWords({"path", home.lat, home.lon, dx.lat, dx.lon, "--format=tsv"});
    const std::string what = home.lat + " " + home.lon + " " + dx.lat + " " + dx.lon;
    ExpectSamePath(screen, cli, what);
    if (cli.status != 0) continue;
    const std::vector<std::string> fields = TsvFields(cli.out);
    EXPECT_EQ(screen.Text(19, 25, 6), fields[0]) << what;
    EXPECT_EQ(screen.Text(19, 65, 6), fields[1]) << what;
  }
}

TEST(ScreensAgree, LocatorDistance) {
  std::mt19937 rng(4);
  for (int i = 0; i < CasesPerScreen; ++i) {
    const std::string home = RandomLocator(rng);
    std::string dx = RandomLocator(rng);
    // The screen asks again for a DX typed as the home was; the command
    // line refuses it as the same place.
    if (dx == home) continue;
    ScreenPass screen;
    screen.Run(LocatorDistanceScreen, LocatorKeys(home) + LocatorKeys(dx));
    ExpectSamePath(screen, RunWords({"path", home, dx, "--format=tsv"}), home + " " + dx);
  }
}

// A limit as the form writes it: "90", "59.99".
std::string LimitText(float limit) {
  return std::string(WithoutBlanks(PlainNumberText(limit)));
}

// One part of a position typed at its limit, and first just past it. The
// entry form and the command line's reader take their limits from one
// place: the form refuses the key that passes a limit and takes the part
// typed again at it, and the reader refuses the word that passes it with
// its message and takes the word at it.
struct LimitCase {
  const char* name;
  std::string before, at, after;         // the keys around the part at its limit
  std::string past;                      // the part just past its limit, as typed
  std::string atPosition, pastPosition;  // as the command line takes them
  std::string message;
};

std::vector<LimitCase> LimitCases() {
  const std::string pole = LimitText(LatitudeDegreeLimit);
  const std::string dateLine = LimitText(LongitudeDegreeLimit);
  const std::string minutes = LimitText(MinuteLimit);
  const std::string pastMinutes = LimitText(std::floor(MinuteLimit) + 1);
  const std::string lon = " 1.5E";
  return {
      {"LatitudeDegrees", "", pole, "N1.5\rE", pole + ".1", pole + "N" + lon, pole + ".1N" + lon,
       "the latitude is above 90 degrees"},
      {"LatitudeMinutes", "10\r", minutes, "N1.5\rE", pastMinutes, "10:" + minutes + "N" + lon,
       "10:" + pastMinutes + "N" + lon, "the minutes are above 59.99"},
      {"LatitudeSeconds", "10\r20\r", minutes, "N1.5\rE", pastMinutes,
       "10:20:" + minutes + "N" + lon, "10:20:" + pastMinutes + "N" + lon,
       "the seconds are above 59.99"},
      {"LongitudeDegreesWithTheirMinutes", "10.5\rN", dateLine, FieldKeys(minutes) + "W",
       dateLine + ".1", "10.5N " + dateLine + ":" + minutes + "W", "10.5N " + dateLine + ".1W",
       "the longitude is above 180 degrees"},
  };
}

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class ScreensAgreeAtTheLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ScreensAgreeAtTheLimits, BothTakeTheLimitAndRefuseWhatPassesIt) {
  const LimitCase& c = GetParam();
  ScreenPass atLimit, pastLimit;
  atLimit.Run(LatLongToLocatorScreen, c.before + FieldKeys(c.at) + c.after);
  pastLimit.Run(LatLongToLocatorScreen, c.before + c.past + FieldKeys(c.at) + c.after);
  EXPECT_EQ(atLimit.Beeps(), 0);
  EXPECT_EQ(pastLimit.Beeps(), 1);
  const std::string shown = atLimit.Text(20, 25, 6);
  EXPECT_EQ(pastLimit.Text(20, 25, 6), shown);

  const Outcome at = RunLine("locator " + c.atPosition);
  EXPECT_EQ(at.status, 0) << at.err;
  EXPECT_EQ(at.out, shown + "\n");
  const Outcome past = RunLine("locator " + c.pastPosition);
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.err.find(c.message), std::string::npos) << past.err;
}

INSTANTIATE_TEST_SUITE_P(Form, ScreensAgreeAtTheLimits, ::testing::ValuesIn(LimitCases()),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

// The shortcuts of reading and printing against the reference routines, over
// seeded lines of every form a batch takes.
TEST(Arithmetic, ShortcutsGiveTheReferenceDigits) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  std::string paths, locators;
  char line[160];
  for (int i = 0; i < 3000; ++i) {
    const int places = static_cast<int>(rng() % 7);
    std::snprintf(line, sizeof line, "%.*f %.*f\n", places, lat(rng), places, lon(rng));
    locators += line;
    const TypedPosition p = RandomPosition(rng);
    locators += p.lat + " " + p.lon + "\n";
    std::snprintf(line, sizeof line, "%.*f %.*f %.*f %.*f\n", places, lat(rng), places, lon(rng),
                  places, lat(rng), places, lon(rng));
    paths += line;
  }
  for (const char* command : {"path -", "locator -", "locator - --length 10"}) {
    const std::string& input = command[0] == 'p' ? paths : locators;
    const Outcome fast = RunLine(command, input);
    const Outcome general = RunLine(command, input, Arithmetic::Reference);
    EXPECT_EQ(fast.out, general.out) << command;
    EXPECT_EQ(fast.err, general.err) << command;
  }
}

}  // namespace
}  // namespace qth
