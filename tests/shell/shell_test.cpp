#include "shell.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "scripted_terminal.h"
#include "temporary_directory.h"

namespace qth {
namespace {

// Paints the menu screen as it must look, independently of the drawing code.
ScreenModel ExpectedMenu() {
  ScreenModel s;
  // Later calls overwrite earlier ones and nothing is clipped, so the order below runs from
  // background to bars, to box, to text.
  auto paint = [&](int row, int column, std::string_view text, int fg, int bg) {
    for (std::size_t i = 0; i < text.size(); ++i)
      s.At(row, column + static_cast<int>(i)) =
          Cell{text[i], static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)};
  };
  const std::string row80(80, FullBlock), blocks(33, FullBlock), blanks(80, ' ');
  for (int r = 1; r <= 24; ++r) paint(r, 1, blanks, White, Blue);
  for (int r = 1; r <= 3; ++r) paint(r, 1, row80, Brown, Blue);
  paint(2, 7, MenuTitle, Yellow, Brown);
  paint(5, 11, "This program converts latitude and longitude to Maidenhead", White, Blue);
  paint(6, 8, "locators, and vice versa. It also finds distances and bearings.", White, Blue);
  paint(7, 22, " Press <6> for further information.", White, Blue);
  // The black shadow is the brown box moved down one row and right two columns. The box must come
  // second to cover the overlap, leaving black in row 19 and in columns 57 and 58.
  for (int r = 10; r <= 19; ++r) paint(r, 26, blocks, Black, Blue);
  for (int r = 9; r <= 18; ++r) paint(r, 24, blocks, Brown, Blue);
  paint(10, 25, " Select option by number       ", Yellow, Brown);
  const char* labels[] = {"Lat/Long to Locator",         "Locator to Lat/Long",
                          "Lat/Long to DX and Bearing",  "Locator to DX and Bearing",
                          "Store Home Station Location", "Program Info"};
  for (int i = 1; i <= 6; ++i) {
    std::string number = " ";
    number += static_cast<char>('0' + i);
    paint(10 + i, 25, number + " ", Yellow, Brown);
    // Number and label together fill columns 25 to 55: three cells, then 28. The longest label,
    // with its leading blank, is exactly 28 characters and gets no padding; a longer one would
    // wrap the unsigned subtraction below to a huge count.
    std::string label = " ";
    label += labels[i - 1];
    paint(10 + i, 28, label + std::string(28 - label.size(), ' '), White, Brown);
  }
  paint(17, 25, " ESC at any time to quit       ", Yellow, Brown);
  paint(24, 1, row80, Brown, Blue);
  paint(24, CentreColumn(CreditLine), CreditLine, Yellow, Brown);
  return s;
}

class ShellTest : public ::testing::Test {
 protected:
  // Runs the program until it ends (its status) or waits for more keys (-1).
  int Run() {
    // The exception unwinds out of RunProgram, so another call would start the program from the
    // beginning rather than resume it.
    try {
      return RunProgram(console, dir / "QTHGR30.DAT");
    } catch (const ScriptExhausted&) {
      return -1;
    }
  }

  // Keep this order: dir refers to scratch and console to term, so each must be constructed after
  // what it refers to.
  TemporaryDirectory scratch{"qth-shell"};
  const std::filesystem::path& dir = scratch.Path();
  ScriptedTerminal term;
  Console console{term};
};

// A mismatch ends this function at the first wrong cell, but the calling test carries on. Row 25
// is left out and needs its own check.
void ExpectScreen(const ScreenModel& actual, const ScreenModel& expected) {
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell &a = actual.At(r, c), &e = expected.At(r, c);
      // A blank shows nothing of its foreground colour, so that colour may differ there; its
      // background must still match.
      ASSERT_TRUE(a.ch == e.ch && a.bg == e.bg && (a.ch == ' ' || a.fg == e.fg))
          << "row " << r << " column " << c << ": '" << a.ch << "' " << int(a.fg) << "/"
          << int(a.bg) << ", expected '" << e.ch << "' " << int(e.fg) << "/" << int(e.bg);
    }
}

TEST_F(ShellTest, MenuMatchesItsLayoutCellByCell) {
  EXPECT_EQ(Run(), -1);
  ExpectScreen(term.Screen(), ExpectedMenu());
  EXPECT_EQ(term.Screen().At(25, 1), Cell{});  // row 25 is never touched
  EXPECT_EQ(term.Beeps(), 0);
}

TEST_F(ShellTest, KeysThatAreNoOptionBeepOnceEachAndChangeNothing) {
  // Typed at a person's pace; Shift+Esc is an ordinary key.
  const KeyCode refused[] = {"7", "a", " ", "\r", "9", ExtendedKey(scan::F1), "\x1b"};
  Millis when{0};
  // The running sum gives the keys arrival times of 200, 400 and so on up to 1400 ms.
  for (const KeyCode& key : refused) term.PressAt(when += Millis(200), key);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(term.Beeps(), 7);
  ExpectScreen(term.Screen(), ExpectedMenu());
}

// RETURN in every number field and a letter for each hemisphere: one pass of option 1.
constexpr const char* NullStation = "\r\r\rN\r\r\rE";

TEST_F(ShellTest, ChosenOptionTitlesTheScreenAndAsksToRunAgain) {
  term.Type("1");
  term.Type(NullStation);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(term.Screen().Text(2, 30, 19), "Lat/Long to Locator");
  EXPECT_EQ(term.Screen().Text(24, 20, 40), RunAgainText);
}

TEST_F(ShellTest, ReturnAtTheRunAgainPromptRunsTheSameOptionAfresh) {
  term.Type("1");
  term.Type(NullStation);
  term.Type("\r");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(term.Screen().Text(2, 30, 19), "Lat/Long to Locator");
  EXPECT_EQ(term.Screen().Text(20, 1, 8), "        ");  // the last locator is gone
  // Underscores in the first field show that the form was drawn again without the earlier entry.
  EXPECT_EQ(term.Screen().Text(11, 25, 5), "_____");
  EXPECT_EQ(term.Screen().Text(24, 1, 80).find("<RETURN>"), std::string::npos);
}

TEST_F(ShellTest, AnyOtherKeyAtTheRunAgainPromptReturnsToTheMenu) {
  term.Type("1");
  term.Type(NullStation);
  term.Type("x");
  EXPECT_EQ(Run(), -1);
  ExpectScreen(term.Screen(), ExpectedMenu());
}

TEST_F(ShellTest, ProgramInfoTitlesItsFirstPage) {
  term.Type("6");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(term.Screen().Text(2, 34, 12), "Program Info");
  EXPECT_EQ(term.Screen().Text(5, 1, 16), "      FEATURES: ");
  EXPECT_EQ(term.Screen().Text(24, 26, 27), "Press any key for next page");
}

// Each page's paragraphs: the rows they fill and the heading that opens them.
struct Paragraph {
  // Both rows are inclusive.
  int first, last;
  const char* heading;  // with the blanks after it; empty for none
};
// Paragraphs must be listed from top to bottom, because the test moves one row counter down the
// page and expects the rows between them, such as row 10 on the first page, to be blank.
const std::vector<std::vector<Paragraph>> kPages = {
    {{5, 9, "FEATURES:  "},
     {11, 13, "ENTRY CHECKING:  "},
     {15, 17, "LIMITATIONS:  "},
     {19, 20, "ACCURACY:  "}},
    {{5, 9, "MAIDENHEAD LOCATORS:  "}, {11, 15, ""}, {17, 21, ""}},
    {{5, 8, "STORING DEFAULT HOME STATION DATA:  "},
     {10, 13, ""},
     {15, 17, "CHANGES IN VERSION 3:    "},
     {19, 20, "PROBLEMS:   "},
     {21, 21, ""}},
};

TEST_F(ShellTest, ProgramInfoPagesKeepTheirRowsAndReturnStraightToTheMenu) {
  term.Type("6");
  term.RecordFrames();
  term.Type("a");
  term.Press(ExtendedKey(scan::Up));
  term.Type("\r");
  EXPECT_EQ(Run(), -1);
  ExpectScreen(term.Screen(), ExpectedMenu());

  // The frame just before each page's prompt holds the finished page; until
  // then the status line shows the credit line.
  std::vector<const ScreenModel*> pages;
  const ScreenModel* withCredit = nullptr;
  bool prompting = false;
  // The latest frame with the credit line is remembered, and is taken as a page when the prompt
  // first appears. Tracking the previous state keeps several frames with the same prompt from
  // counting as several pages.
  for (const auto& frame : term.Frames()) {
    const std::string status = frame.Text(24, 1);
    if (status.find(CreditLine) != std::string::npos) withCredit = &frame;
    bool prompt = status.find("Press any key") != std::string::npos;
    if (prompt && !prompting && withCredit) pages.push_back(withCredit);
    prompting = prompt;
  }
  // This must stop the test on failure, since the count also bounds the index into kPages.
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const ScreenModel& page = *pages[p];
    int row = 5;
    for (const Paragraph& paragraph : kPages[p]) {
      for (; row < paragraph.first; ++row)
        EXPECT_EQ(page.Text(row, 1), std::string(80, ' ')) << "page " << p + 1 << " row " << row;
      std::string heading = paragraph.heading;
      // Reading one cell too many and cutting it off keeps the requested width at 1 when the
      // heading is empty.
      EXPECT_EQ(page.Text(paragraph.first, 7, static_cast<int>(heading.size()) + 1)
                    .substr(0, heading.size()),
                heading)
          << "page " << p + 1 << " row " << paragraph.first;
      // Text may occupy columns 7 to 74, and every row of a paragraph must start in column 7.
      for (; row <= paragraph.last; ++row) {
        EXPECT_EQ(page.Text(row, 1, 6), "      ") << "page " << p + 1 << " row " << row;
        EXPECT_NE(page.At(row, 7).ch, ' ') << "page " << p + 1 << " row " << row;
        EXPECT_EQ(page.Text(row, 75, 6), "      ") << "page " << p + 1 << " row " << row;
      }
    }
    for (; row <= 23; ++row) EXPECT_EQ(page.Text(row, 1), std::string(80, ' ')) << row;
  }
}

TEST_F(ShellTest, KeyZeroEndsWithTheSweepAndStatusZero) {
  term.RecordFrames();
  term.Type("0");
  EXPECT_EQ(Run(), 0);
  // Twelve blue bands, then twelve black ones, each two rows wider.
  auto clearedIn = [](const ScreenModel& frame, int top, int bottom, int background) {
    for (int r = top; r <= bottom; ++r)
      for (int c = 1; c <= 80; ++c)
        if (frame.At(r, c) != Cell{' ', White, static_cast<std::uint8_t>(background)}) return false;
    return true;
  };
  // The search never moves back, so the bands must appear in order, though other frames may lie
  // between them. Band 1 covers rows 12 and 13, band 2 rows 11 to 14, and band 12 rows 1 to 24.
  std::size_t next = 0;
  for (int background : {Blue, Black})
    for (int b = 1; b <= 12; ++b) {
      while (next < term.Frames().size() &&
             !clearedIn(term.Frames()[next], 13 - b, 12 + b, background))
        ++next;
      ASSERT_LT(next, term.Frames().size()) << "band " << b << " on " << background;
    }
  EXPECT_LT(term.Now(), Millis(1000));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(term.Screen().At(r, c), (Cell{' ', White, Black}));
  EXPECT_EQ(term.CursorRow(), 1);
  EXPECT_EQ(term.CursorColumn(), 1);
}

TEST_F(ShellTest, EscEndsTheProgramFromEveryState) {
  // These stop at the menu, an empty field, a half-typed field, the run-again prompt, and the
  // first and second information pages.
  for (const char* keys : {"", "1", "137", "1\r\r\rN\r\r\rE", "6", "6a"}) {
    // A fresh terminal and console keep one case's screen and leftover state out of the next.
    ScriptedTerminal t;
    Console c{t};
    t.Type(keys);
    t.PressEsc();
    EXPECT_EQ(RunProgram(c, dir / "QTHGR30.DAT"), 0) << keys;
    EXPECT_EQ(t.Screen().At(12, 1), (Cell{' ', White, Black}));
  }
}

// Presses Esc at the k-th step of the console, whatever is being drawn then.
class EscAtStep : public ScriptedTerminal {
 public:
  explicit EscAtStep(int step) : step_(step) {}
  // The counter passes the chosen step once, so Esc is delivered once, ahead of any scripted keys
  // taken in the same call.
  void TakeKeys(std::deque<KeyEvent>& into) override {
    if (++calls_ == step_) {
      into.push_back(KeyEvent{{}, true});
      framesAtEsc = static_cast<int>(Frames().size());
    }
    ScriptedTerminal::TakeKeys(into);
  }
  // The number of frames recorded before Esc, which is also the index of the first frame after it;
  // -1 means the step was never reached.
  int framesAtEsc = -1;

 private:
  int step_, calls_ = 0;
};

TEST_F(ShellTest, EscIsServedBetweenTheStepsOfAnyDrawing) {
  for (int step : {1, 2, 7, 30, 61, 90, 140, 200, 260}) {
    EscAtStep t(step);
    t.RecordFrames();
    t.Type("6xyz");  // the menu, the three pages and the menu again
    Console c{t};
    // Stays -1 if the keys run out first, which the assertion below then reports.
    int status = -1;
    try {
      status = RunProgram(c, dir / "QTHGR30.DAT");
    } catch (const ScriptExhausted&) {
    }
    ASSERT_EQ(status, 0) << step;
    ASSERT_GE(t.framesAtEsc, 0) << step;
    // Nothing more is drawn: the next screens are the first band's viewport
    // and then the band itself.
    const auto& frames = t.Frames();
    const std::size_t at = static_cast<std::size_t>(t.framesAtEsc);
    ASSERT_LT(at + 1, frames.size()) << step;
    // With 7 frames at Esc, frame 6 is the last drawing, frame 7 must equal it and frame 8 must
    // add the blue band. With none, the starting point is an untouched screen.
    const ScreenModel before = at > 0 ? frames[at - 1] : ScreenModel{};
    ScreenModel band = before;
    for (int r = 12; r <= 13; ++r)
      for (int col = 1; col <= 80; ++col) band.At(r, col) = Cell{' ', White, Blue};
    EXPECT_EQ(frames[at], before) << "step " << step;
    EXPECT_EQ(frames[at + 1], band) << "step " << step;
  }
}

TEST_F(ShellTest, AStoredHomeStationIsOfferedAtOnceAndAfterARestart) {
  term.Type("5");
  // A hemisphere letter needs no RETURN after it. The entry is 37 48 30 S, 144 58 0 E. Shifted by
  // 180, the longitude is 324.97: 16 twenties give Q, 2 twos give 2, and the remaining 0.97
  // degrees give L. The latitude gives F, 2 and E in the same way, hence QF22LE.
  term.Type("37\r48\r30\rS144\r58\r0\rE");
  term.Type("S");
  term.Type("x");  // back to the menu
  term.Type("4");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(term.Screen().Text(11, 1, 30), "Locator:                QF22LE");
  EXPECT_EQ(term.Screen().Text(22, 1, 20), "The above default st");

  // Nothing but the data file in dir links this console to the first, so the station shown below
  // must have been read back from it.
  ScriptedTerminal again;
  Console restarted{again};
  again.Type("3");
  try {
    RunProgram(restarted, dir / "QTHGR30.DAT");
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(again.Screen().Text(19, 1, 30), "Locator:                QF22LE");
  EXPECT_EQ(again.Screen().Text(13, 12, 15), "Seconds      30");
  EXPECT_EQ(again.Beeps(), 1);
}

// With a rotator, T and L at the distance screens' prompt turn the antenna
// to the bearing shown and to the long path's, and the prompt waits on. A
// sentence longer than the work area's last row takes the results' row
// too, and a shorter one after it gives the results back.
TEST_F(ShellTest, AntennaKeysTurnAndTellTheOutcomeBelowTheResults) {
  std::vector<std::pair<int, bool>> turns;
  const std::string longer =
      "The rotator on 127.0.0.1:4533 refused \"P 293.0 0.00\": RPRT -9, command rejected by "
      "the rotator.";
  AntennaTurn turn = [&](int bearing, bool longPath) {
    turns.emplace_back(bearing, longPath);
    return turns.size() == 1 ? longer : std::string("Turning to 113.0 degrees.");
  };
  struct Rows {
    std::string results, outcome, status;
  };
  std::vector<Rows> seen;
  term.OnWait([&] {
    const ScreenModel& screen = term.Screen();
    seen.push_back({screen.Text(22, 1, 79), screen.Text(23, 1, 79), screen.Text(24, 1)});
  });
  term.Type("4JO65\rFN31prTLx");
  try {
    RunProgram(console, dir / "QTHGR30.DAT", turn);
  } catch (const ScriptExhausted&) {
  }
  ASSERT_GE(seen.size(), 4u);
  const Rows& beforeT = seen[seen.size() - 4];
  const Rows& beforeL = seen[seen.size() - 3];
  const Rows& beforeX = seen[seen.size() - 2];
  EXPECT_NE(beforeT.status.find(RunAgainTurnText), std::string::npos) << beforeT.status;
  EXPECT_EQ(beforeT.results.substr(51, 13), "293.0 degrees");
  EXPECT_EQ(beforeT.outcome, std::string(79, ' '));
  std::string first =
      "The rotator on 127.0.0.1:4533 refused \"P 293.0 0.00\": RPRT -9, command rejected";
  EXPECT_EQ(beforeL.results, first + std::string(79 - first.size(), ' '));
  std::string rest = "by the rotator.";
  EXPECT_EQ(beforeL.outcome, rest + std::string(79 - rest.size(), ' '));
  EXPECT_EQ(beforeX.results, beforeT.results);
  EXPECT_EQ(beforeX.outcome.substr(0, 26), "Turning to 113.0 degrees. ");
  EXPECT_EQ(turns, (std::vector<std::pair<int, bool>>{{293, false}, {113, true}}));
  // x still returns to the menu.
  EXPECT_NE(seen.back().status.find(CreditLine), std::string::npos);
}

}  // namespace
}  // namespace qth
