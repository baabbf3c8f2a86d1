/*
 * Drives a Console wired to a ScriptedTerminal and checks its screen model, cursor, keys and
 * beeps. A test scripts keys on the terminal, calls the console, then reads the console's model or
 * what the terminal received. Rows and columns count from 1, on rows 80 cells wide. Time is
 * virtual and moves on while the console waits; a wait with nothing left in the script throws
 * ScriptExhausted, which tests also use to show that no key remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "scripted_terminal.h"

namespace qth {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Declared before the console because members are built in order and the console is constructed
  // on this terminal.
  ScriptedTerminal term;
  Console console{term};
  const ScreenModel& screen() { return console.Screen(); }
};

// The column is half the free cells, (80 - length) / 2, with a half rounded to the even neighbour:
// 63 leaves 17, and 8.5 gives 8; 1 leaves 79, and 39.5 gives 40, where truncation would give 39.
TEST(CentreColumn, HalvesGoToTheEvenColumn) {
  const std::pair<int, int> cases[] = {{66, 7},  {63, 8},  {58, 11}, {40, 20}, {35, 22},
                                       {27, 26}, {19, 30}, {12, 34}, {1, 40},  {0, 40}};
  for (auto [length, column] : cases)
    EXPECT_EQ(CentreColumn(std::string(length, 'x')), column) << length;
}

TEST(RepeatChar, CountsCopies) {
  EXPECT_EQ(RepeatChar(3, '_'), "___");
  EXPECT_EQ(RepeatChar(0, '_'), "");
}

TEST_F(ConsoleTest, WritingInColumn80LeavesThePendingColumn) {
  console.MoveCursor(5, 79);
  console.WriteText("ab");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorColumn(), 81);
  EXPECT_EQ(term.CursorColumn(), 80);  // the visible cursor stays on the last cell
  console.WriteText("c");              // no room left: begins on the next row
  EXPECT_EQ(screen().At(6, 1).ch, 'c');
  EXPECT_EQ(console.CursorColumn(), 2);
}

TEST_F(ConsoleTest, ATextLongerThanTheRoomLeftStartsOnTheNextRow) {
  // Columns 75 to 80 leave six cells for ten characters, so the text moves down whole instead of
  // being split.
  console.MoveCursor(3, 75);
  console.WriteText("0123456789");
  EXPECT_EQ(screen().Text(4, 1, 10), "0123456789");
  EXPECT_EQ(screen().At(3, 75).ch, ' ');
}

TEST_F(ConsoleTest, ALongTextFromColumnOneWrapsAcrossTheRightEdge) {
  console.MoveCursor(2, 1);
  // 82 characters fit no row, so moving down would not help: the text fills row 2 and its last two
  // letters land on row 3.
  console.WriteText(std::string(80, 'a') + "bc");
  EXPECT_EQ(screen().Text(3, 1, 3), "bc ");
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 3);
}

TEST_F(ConsoleTest, CarriageReturnEndsTheLine) {
  console.MoveCursor(4, 10);
  console.WriteText("\r");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(screen().At(4, 10).ch, ' ');
}

TEST_F(ConsoleTest, BlocksEndingTheLineLeaveTheCursorOnTheNextRow) {
  console.MoveCursor(9, 24);
  console.WriteLine(RepeatChar(33, FullBlock));
  EXPECT_EQ(console.CursorRow(), 10);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, EndingTheBottomRowScrollsOnlyTheViewport) {
  // Marks row 1 with 'A' through row 24 with 'X', so a letter tells which row it came from; the
  // 'I' of row 9 is the one that scrolls out.
  for (int row = 1; row <= 24; ++row) {
    console.MoveCursor(row, 1);
    console.WriteText(std::string(1, static_cast<char>('A' + row - 1)));
  }
  console.SetViewport(9, 23);
  console.SetColours(White, Blue);
  console.MoveCursor(23, 1);
  console.WriteLine("z");
  EXPECT_EQ(screen().At(8, 1).ch, 'H');   // above the viewport: unmoved
  EXPECT_EQ(screen().At(9, 1).ch, 'J');   // row 10 moved up
  EXPECT_EQ(screen().At(22, 1).ch, 'z');  // the written row moved up too
  // The row freed at the bottom takes the colours in force when it scrolls, not those of a default
  // cell.
  EXPECT_EQ(screen().At(23, 1), (Cell{' ', White, Blue}));
  EXPECT_EQ(screen().At(24, 1).ch, 'X');  // below the viewport: unmoved
  EXPECT_EQ(console.CursorRow(), 23);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, FillingTheBottomRowDoesNotScroll) {
  console.SetViewport(23, 24);
  console.MoveCursor(23, 1);
  console.WriteText("top");
  console.MoveCursor(24, 1);
  // The full row leaves the cursor pending on row 24. Had it moved on at once, this two-row
  // viewport would have scrolled and "top" would be gone from row 23.
  console.WriteText(std::string(80, 'x'));
  EXPECT_EQ(screen().Text(23, 1, 3), "top");
  EXPECT_EQ(console.CursorRow(), 24);
}

TEST_F(ConsoleTest, ClearViewportTakesTheCurrentColours) {
  console.SetViewport(3, 4);
  console.SetColours(Yellow, Brown);
  console.ClearViewport();
  EXPECT_EQ(screen().At(3, 80), (Cell{' ', Yellow, Brown}));
  EXPECT_EQ(screen().At(5, 1), Cell{});
  EXPECT_EQ(console.CursorRow(), 3);
}

TEST_F(ConsoleTest, TitleBarClearsTheWorkAreaAndCentresTheTitle) {
  console.MoveCursor(20, 1);
  console.WriteText("old");
  console.ScreenTitle = std::string(66, 'T');
  console.DrawTitleBar();
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen().At(row, 1), (Cell{FullBlock, Brown, Blue}));
  // 66 letters from column 7 end in column 72, so the bar must still show in columns 6 and 73.
  EXPECT_EQ(screen().At(2, 6).ch, FullBlock);
  EXPECT_EQ(screen().At(2, 7), (Cell{'T', Yellow, Brown}));
  EXPECT_EQ(screen().At(2, 73).ch, FullBlock);
  for (int row = 4; row <= 23; ++row) EXPECT_EQ(screen().At(row, 1), (Cell{' ', Brown, Blue}));
  EXPECT_EQ(console.ViewportTop(), 5);
  EXPECT_EQ(console.ViewportBottom(), 23);
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.Foreground(), White);
  EXPECT_EQ(console.Background(), Blue);
}

TEST_F(ConsoleTest, StatusLineTouchesOnlyRow24) {
  // Row 24 is the viewport's bottom row here, so a status line that scrolled would carry "keep"
  // off row 23.
  console.SetViewport(1, 24);
  console.MoveCursor(23, 1);
  console.WriteText("keep");
  console.StatusText = std::string(40, 'S');
  console.DrawStatusLine();
  EXPECT_EQ(screen().Text(23, 1, 4), "keep");
  EXPECT_EQ(screen().At(24, 1), (Cell{FullBlock, Brown, Blue}));
  EXPECT_EQ(screen().At(24, 19).ch, FullBlock);
  EXPECT_EQ(screen().At(24, 20), (Cell{'S', Yellow, Brown}));
  EXPECT_EQ(screen().At(24, 80), (Cell{FullBlock, Brown, Blue}));
  EXPECT_EQ(screen().At(25, 1), Cell{});
  EXPECT_EQ(console.ViewportTop(), 5);
}

TEST_F(ConsoleTest, HintLinesAreCentredOnRows5To7) {
  console.SetViewport(9, 23);
  console.HintLines = {std::string(63, 'a'), std::string(35, 'b'), "c"};
  console.ShowHintLines();
  EXPECT_EQ(screen().At(5, 8).ch, 'a');
  EXPECT_EQ(screen().At(6, 22).ch, 'b');
  EXPECT_EQ(screen().At(6, 21).ch, ' ');
  EXPECT_EQ(screen().At(7, 40).ch, 'c');
  EXPECT_EQ(console.CursorRow(), 8);
  EXPECT_EQ(console.ViewportTop(), 5);
}

TEST_F(ConsoleTest, KeysComeInTheOrderTyped) {
  term.Type("1");
  term.Press(ExtendedKey(scan::F1));
  term.Type("\r");
  // The script hands over its keys at waits, so a poll before the first wait finds nothing.
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(console.WaitKey(), "1");
  EXPECT_EQ(console.WaitKey(), ExtendedKey(59));
  EXPECT_EQ(console.WaitKey(), "\r");
}

TEST_F(ConsoleTest, AWaitHookSeesEachWaitAndMayScriptTheAnswer) {
  std::vector<std::string> seen;
  term.Type("a");
  term.OnWait([&] {
    seen.push_back(console.Screen().Text(1, 1, 1));
    // The hook runs before the wait gives up, so a "b" typed on the second call answers that same
    // wait. The third call adds nothing and the wait throws, yet its screen is still recorded.
    if (seen.size() == 2) term.Type("b");
  });
  EXPECT_EQ(console.WaitKey(), "a");
  console.WriteText("a");
  EXPECT_EQ(console.WaitKey(), "b");
  EXPECT_THROW(console.WaitKey(), ScriptExhausted);
  EXPECT_EQ(seen, (std::vector<std::string>{" ", "a", "a"}));
}

TEST_F(ConsoleTest, BeepsAskedForQuicklySoundOneAfterAnother) {
  console.ErrorBeep();
  console.ErrorBeep();
  console.ErrorBeep();
  EXPECT_EQ(term.Beeps(), 1);  // the program goes on while it sounds
  // No key is left, but the two queued beeps sound before the wait gives up.
  EXPECT_THROW(console.WaitKey(), ScriptExhausted);
  ASSERT_EQ(term.Beeps(), 3);
  EXPECT_EQ(term.BeepTimes()[1] - term.BeepTimes()[0], Millis(110));
  EXPECT_EQ(term.BeepTimes()[2] - term.BeepTimes()[1], Millis(110));
}

// Bells in each whole second of virtual time, from 0 to the last bell.
std::vector<int> BellsPerSecond(const std::vector<Millis>& times) {
  // Sized from the last time, so the times must be in ascending order: a last bell at 2300 ms
  // gives three entries, and no bells give none.
  std::vector<int> perSecond(times.empty() ? 0 : times.back().count() / 1000 + 1);
  for (Millis t : times) ++perSecond[t.count() / 1000];
  return perSecond;
}

// Every key refused with a beep, as the menu and the fields do, until the
// script runs out and the last beep has sounded.
void RefuseEveryKey(Console& console) {
  try {
    for (;;) {
      console.WaitKey();
      console.ErrorBeep();
    }
  } catch (const ScriptExhausted&) {
  }
}

TEST_F(ConsoleTest, BellsKeepTheirPaceAndEndSoonAfterTheKeys) {
  struct Case {
    const char* what;
    int repeats;     // arrivals of the key
    Millis every;    // between arrivals
    int perArrival;  // keys in each
  };
  const Case cases[] = {
      {"a refused key held down for 10 s", 300, Millis(33), 1},
      {"a paste of 2,000 refused characters", 1, Millis(0), 2000},
  };
  for (const Case& c : cases) {
    // Hides the fixture's pair, so that each case starts with its own clock and no beeps.
    ScriptedTerminal term;
    Console console{term};
    for (int i = 0; i < c.repeats; ++i) term.TypeAt(i * c.every, std::string(c.perArrival, 'x'));
    RefuseEveryKey(console);
    const Millis lastKey = (c.repeats - 1) * c.every;
    ASSERT_FALSE(term.BeepTimes().empty()) << c.what;
    // Queueing a beep for each refusal would break this bound: at 110 ms apart, 2,000 of them
    // would ring for about 220 s.
    EXPECT_LE(term.BeepTimes().back() - lastKey, Millis(500)) << c.what;
    std::vector<int> perSecond = BellsPerSecond(term.BeepTimes());
    for (std::size_t s = 0; s < perSecond.size(); ++s) {
      EXPECT_LE(perSecond[s], 10) << c.what << ", second " << s;
      // Only seconds that end by the last key are held to the minimum. The held key last arrives
      // at 299 * 33 = 9867 ms, so seconds 0 to 8 count; the paste's last key is at 0, so none do.
      if (Millis((s + 1) * 1000) <= lastKey) {
        EXPECT_GE(perSecond[s], 9) << c.what << ", second " << s;  // held: the bell keeps ringing
      }
    }
  }
}

TEST_F(ConsoleTest, TypeAheadPastItsBoundIsDroppedWithABell) {
  term.TypeAt(Millis(0), std::string(100'000, 'x'));
  term.Type("y");
  EXPECT_EQ(console.WaitKey(), "x");
  // One wait takes in the whole burst, keeps TypeAheadLimit keys and returns the first of them.
  EXPECT_EQ(console.KeysHeld(), TypeAheadLimit - 1);
  EXPECT_EQ(term.Beeps(), 1);
  // Starts at one for the key WaitKey returned. The polls then stop at an empty answer, as "y"
  // arrives only with the next wait.
  std::size_t taken = 1;
  while (console.PollKey() == "x") ++taken;
  EXPECT_EQ(taken, TypeAheadLimit);
  EXPECT_EQ(console.WaitKey(), "y");  // what comes once there is room is taken again
  EXPECT_THROW(console.WaitKey(), ScriptExhausted);
  EXPECT_LE(term.BeepTimes().back(), Millis(500));
}

TEST_F(ConsoleTest, EscIsTrappedAtTheNextStepAndNeverPolled) {
  int served = 0;
  console.ArmEscTrap([&] {
    ++served;
    throw ProgramExit{0};
  });
  term.Type("5");
  term.PressEsc();
  EXPECT_EQ(console.WaitKey(), "5");
  // The handler's exception passes out through WaitKey, so Esc does not come back as a key.
  EXPECT_THROW(console.WaitKey(), ProgramExit);
  EXPECT_EQ(served, 1);
}

TEST_F(ConsoleTest, EscBeforeArmingIsDropped) {
  term.PressEsc();
  term.Type("x");
  EXPECT_EQ(console.WaitKey(), "x");
}

TEST_F(ConsoleTest, EverythingWrittenIsShownAtOnce) {
  console.MoveCursor(2, 2);
  console.WriteText("hi");
  // Compares the console's own model with the terminal's, with no flush or wait between writing
  // and checking.
  EXPECT_EQ(term.Screen(), console.Screen());
  EXPECT_EQ(term.CursorColumn(), 4);
}

}  // namespace
}  // namespace qth
