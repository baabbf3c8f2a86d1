// The Windows console's side of the terminal, fed recorded key records and
// window sizes: the key codes they give, the cells that show the screen,
// and what the window shows and holds while it is too small.
#include "console_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qth {
namespace {

using namespace control_key;

// Builds the record of a key press, with the virtual key, scan code, character and modifier state
// in that order. Pass 0 as `ch` for a key that brings no character; releases are written out as
// brace lists in the table because this always sets the pressed flag.
ConsoleKeyRecord Down(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t ch,
                      std::uint32_t state = 0) {
  return ConsoleKeyRecord{true, virtualKey, scanCode, ch, state};
}

KeyEvent Ch(int ch) {
  return KeyEvent{KeyCode(1, static_cast<char>(ch))};
}
KeyEvent Ext(int scanCode) {
  return KeyEvent{ExtendedKey(scanCode)};
}
// Plain Esc is an event with an empty code and the flag set, so it differs from Ch(27), the code
// expected for Esc with Ctrl.
const KeyEvent Esc{{}, true};

// Writes a key as the decimal values of its bytes so that failures stay readable for codes that
// cannot be printed: Ch(130) becomes "130 ". The cast to unsigned char keeps codes above 127 from
// showing as negative numbers where char is signed. A missing key becomes "nothing", which no real
// key can produce.
std::string Describe(const std::optional<KeyEvent>& key) {
  if (!key) return "nothing";
  if (key->esc) return "Esc";
  std::string text;
  for (char ch : key->code) text += std::to_string(static_cast<unsigned char>(ch)) + ' ';
  return text;
}

// Keys as consoles report them where no terminal has the same key, or where
// a console reports it in a way of its own.
struct KeyCase {
  const char* name;
  ConsoleKeyRecord record;
  // Empty when the record must give the program no key at all.
  std::optional<KeyEvent> key;
};

// Alt with a letter gives the letter key's own scan code (45 stays 45), while Alt with a digit is
// shifted by 118, so scan code 11 becomes 129. AltGr arrives as left Ctrl with right Alt, and that
// pair must not be taken for Alt: it gives the typed character or nothing. The one release that
// counts is that of Alt carrying a character.
const KeyCase kConsoleOnlyCases[] = {
    {"a release is no key", {false, 0x41, 30, u'a', 0}, std::nullopt},
    {"Shift alone", Down(0x10, 42, 0, Shift), std::nullopt},
    {"Alt alone, as it comes before Alt with a letter", Down(0x12, 56, 0, LeftAlt), std::nullopt},
    {"Caps Lock alone", Down(0x14, 58, 0, CapsLock), std::nullopt},
    {"Esc with a character", Down(0x1B, 1, 27), Esc},
    {"Esc with Caps and Num Lock on", Down(0x1B, 1, 0, CapsLock | NumLock), Esc},
    {"Esc with Ctrl", Down(0x1B, 1, 27, LeftCtrl), Ch(27)},
    {"Ctrl+Enter types a line feed and is Enter", Down(0x0D, 28, 10, RightCtrl), Ch(13)},
    {"Ctrl+Backspace types Delete and is Backspace", Down(0x08, 14, 127, LeftCtrl), Ch(8)},
    {"Alt with a letter and no character", Down(0x58, 45, 0, RightAlt), Ext(45)},
    {"Alt with a digit and no character", Down(0x30, 11, 0, LeftAlt), Ext(129)},
    {"AltGr types a character", Down(0x51, 16, u'@', LeftCtrl | RightAlt), Ch('@')},
    {"AltGr with a key that types nothing", Down(0x51, 16, 0, LeftCtrl | RightAlt), std::nullopt},
    {"a character typed with Alt and the keypad comes on releasing Alt",
     {false, 0x12, 56, u'\u00e9', 0},
     Ch(130)},
    {"keypad digits with Num Lock", Down(0x65, 76, u'5', NumLock), Ch('5')},
    {"keypad Home without Num Lock", Down(0x24, 71, 0), Ext(scan::Home)},
    {"Ctrl+Print Screen", Down(0x2C, 55, 0, LeftCtrl | Enhanced), Ext(scan::CtrlPrintScreen)},
    {"Print Screen alone has no code", Down(0x2C, 55, 0, Enhanced), std::nullopt},
    {"Ctrl+Break has no code", Down(0x03, 70, 0, LeftCtrl), std::nullopt},
    {"a key known by its scan code alone", Down(0, scan::End, 0), Ext(scan::End)},
    {"F11 known by its scan code alone", Down(0, 87, 0, Shift), Ext(scan::ShiftF11)},
    {"a key with neither code nor character", Down(0, 0, 0), std::nullopt},
    {"a character with no key", Down(0, 0, u'\u00fc'), Ch(129)},
    {"a character pasted or from an input method", Down(0xE7, 0, u'\u00e4'), Ch(132)},
    {"a character outside code page 437", Down(0, 0, u'\u20ac'), std::nullopt},
    {"F13 has no code", Down(0x7C, 100, 0), std::nullopt},
};

TEST(ConsoleKeysTest, RecordsGiveTheProgramsKeyCodes) {
  for (const auto& c : kConsoleOnlyCases)
    EXPECT_EQ(Describe(TranslateConsoleKey(c.record)), Describe(c.key)) << c.name;
}

// The attribute byte holds the background in its high four bits and the foreground in the low
// four: yellow (14) on brown (6) is 0x6E. A full block turns into a blank whose background is the
// block's foreground, hence 0xE0 for yellow. Background 9 loses its bright bit and becomes 1,
// giving 0x17 with white.
TEST(ConsoleCellsTest, ModelCellsAsTheConsoleShowsThem) {
  struct CellCase {
    const char* name;
    Cell cell;
    ConsoleCell shown;
  };
  const CellCase cases[] = {
      {"text keeps its colours", Cell{'A', Yellow, Brown}, ConsoleCell{u'A', 0x6E}},
      {"a block is a blank on its colour", Cell{FullBlock, Yellow, Blue}, ConsoleCell{u' ', 0xE0}},
      {"a black block", Cell{FullBlock, Black, Blue}, ConsoleCell{u' ', 0x00}},
      {"a blank keeps its foreground", Cell{' ', White, Blue}, ConsoleCell{u' ', 0x17}},
      {"a black blank is all zero", Cell{' ', White, Black}, ConsoleCell{u' ', 0x00}},
      {"black on black shows nothing", Cell{'x', Black, Black}, ConsoleCell{u' ', 0x00}},
      {"code page 437 as Unicode", Cell{static_cast<char>(176), White, Blue},
       ConsoleCell{u'\u2591', 0x17}},
      {"backgrounds are the eight dark colours", Cell{'b', White, 9}, ConsoleCell{u'b', 0x17}},
      {"no control character is written", Cell{'\a', White, Blue}, ConsoleCell{u'?', 0x17}},
  };
  for (const auto& c : cases) {
    ConsoleCell shown = ConsoleCellOf(c.cell);
    EXPECT_EQ(shown.ch, c.shown.ch) << c.name;
    EXPECT_EQ(shown.attributes, c.shown.attributes) << c.name;
  }
}

// The window as the runs written to it leave it; unknown cells are '#'.
class ConsoleWindowTest : public ::testing::Test {
 protected:
  // Call this first in each test: until then `window_` is empty and must not be dereferenced.
  void Open(int rows, int columns) {
    window_.emplace(rows, columns);
    Resized(rows, columns);
  }
  // Forgets the whole picture, as if nothing on it were known, so that ExpectShows passes after a
  // resize only if the window writes its cells again. It does not tell `window_`; the test calls
  // Resize on that itself.
  void Resized(int rows, int columns) {
    picture_.assign(static_cast<std::size_t>(rows * columns), ConsoleCell{u'#', 0xFF});
    rows_ = rows;
    columns_ = columns;
  }
  // Copies the runs into the picture and returns how many cells they held, so a test can demand
  // that nothing was sent. Rows and columns of a run count from 0.
  std::size_t Apply(const std::vector<CellRun>& runs) {
    std::size_t written = 0;
    for (const CellRun& run : runs) {
      EXPECT_GE(run.row, 0);
      EXPECT_LT(run.row, rows_);
      EXPECT_GE(run.column, 0);
      // The sum is one past the run's last cell, so it may equal the width. A longer run would
      // spill into the next row of the picture, which is stored row after row.
      EXPECT_LE(run.column + static_cast<int>(run.cells.size()), columns_);
      for (std::size_t i = 0; i < run.cells.size(); ++i)
        picture_[static_cast<std::size_t>(run.row * columns_ + run.column) + i] = run.cells[i];
      written += run.cells.size();
    }
    return written;
  }
  ConsoleCell At(int row, int column) const {
    return picture_[static_cast<std::size_t>(row * columns_ + column)];
  }
  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(At(row, column + i).ch);
    return text;
  }
  // Every cell of the window that the model covers shows it.
  void ExpectShows(const ScreenModel& model) const {
    // The smaller of the two sizes bounds each loop, so larger and smaller windows both work. The
    // picture counts from 0 and the model from 1, hence the added ones.
    for (int r = 0; r < std::min(rows_, ScreenRows); ++r)
      for (int c = 0; c < std::min(columns_, ScreenColumns); ++c)
        ASSERT_EQ(At(r, c), ConsoleCellOf(model.At(r + 1, c + 1)))
            << "row " << r << " column " << c;
  }
  // Starts from an empty queue, so the result holds just what this one call handed over, in order.
  std::deque<KeyEvent> Taken() {
    std::deque<KeyEvent> keys;
    window_->TakeKeys(keys);
    return keys;
  }

  std::optional<ConsoleWindow> window_;
  std::vector<ConsoleCell> picture_;
  int rows_ = 0, columns_ = 0;
};

// Letters follow row plus column, so neighbours differ both across and down, and a run written one
// cell off is noticed: row 4, column 1 gives 5, the letter 'f'. The top three rows are blocks, to
// exercise their turning into coloured blanks.
ScreenModel Sample() {
  ScreenModel model;
  for (int r = 1; r <= ScreenRows; ++r)
    for (int c = 1; c <= ScreenColumns; ++c)
      model.At(r, c) = Cell{r <= 3 ? FullBlock : static_cast<char>('a' + (r + c) % 26),
                            r <= 3 ? Brown : White, Blue};
  return model;
}

TEST_F(ConsoleWindowTest, WritesTheWholeScreenOnceThenOnlyWhatChanged) {
  Open(25, 80);
  ScreenModel model = Sample();
  Apply(window_->Present(model, 1, 1));
  ExpectShows(model);

  // Moving the cursor alone writes no cells.
  EXPECT_EQ(Apply(window_->Present(model, 5, 1)), 0u);
  model.At(10, 20).ch = '*';
  model.At(10, 30).fg = Yellow;
  auto runs = window_->Present(model, 10, 21);
  // The changes at columns 20 and 30 are sent as one run from 19 to 29 counted from 0: 11 cells,
  // the nine unchanged ones between them included.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].row, 9);
  EXPECT_EQ(runs[0].column, 19);
  EXPECT_EQ(runs[0].cells.size(), 11u);
  Apply(runs);
  ExpectShows(model);
  EXPECT_EQ(window_->CursorRow(), 9);
  EXPECT_EQ(window_->CursorColumn(), 20);
}

// However large the window, only the screen's own cells are written and
// kept: beyond them it stays as black as it was cleared.
TEST_F(ConsoleWindowTest, ALargerWindowIsWrittenOnlyWhereTheScreenIs) {
  Open(30, 100);
  ScreenModel model = Sample();
  Apply(window_->Present(model, 1, 1));
  ExpectShows(model);
  for (int c = ScreenColumns; c < 100; ++c) EXPECT_EQ(At(0, c).ch, u'#') << c;

  // 900 million cells in name, so both the work and the runs must be bounded by the screen and not
  // by the window. Nothing has been presented yet, and Redraw must still cover the whole screen.
  ConsoleWindow giant(30000, 30000);
  std::size_t written = 0;
  for (const CellRun& run : giant.Redraw()) {
    EXPECT_LT(run.row, ScreenRows);
    EXPECT_LE(run.column + static_cast<int>(run.cells.size()), ScreenColumns);
    written += run.cells.size();
  }
  // The `0u` makes the product unsigned, to match the type of `written`.
  EXPECT_EQ(written, 0u + ScreenRows * ScreenColumns);
}

TEST_F(ConsoleWindowTest, ASmallWindowAsksForALargerOneAndHoldsTheKeysButEsc) {
  Open(25, 80);
  ScreenModel model = Sample();
  Apply(window_->Present(model, 12, 40));

  ASSERT_TRUE(window_->Resize(20, 50));
  Resized(20, 50);
  Apply(window_->Redraw());
  // The request is laid out to the window's width: these 50 characters, the space after "24"
  // included, fill the first row exactly and the rest goes on in the second.
  EXPECT_EQ(Text(0, 0, 50), "Please make this window at least 80 columns by 24 ");
  EXPECT_EQ(Text(1, 0, 6), "rows. ");
  EXPECT_EQ(At(0, 0).attributes, 0x07);
  EXPECT_EQ(window_->CursorRow(), 0);
  EXPECT_EQ(window_->CursorColumn(), 0);
  // The program goes on drawing meanwhile; the request stays.
  model.At(12, 1).ch = '!';
  // No cells come back, but the model and cursor are remembered: after the window grows, Redraw
  // alone must show the '!' and put the cursor at row 11, column 1 counted from 0.
  EXPECT_EQ(Apply(window_->Present(model, 12, 2)), 0u);

  window_->Key(Down(0x41, 30, u'a'));
  window_->Key(Down(0x70, 59, 0));
  EXPECT_FALSE(window_->KeysReady());
  EXPECT_TRUE(Taken().empty());
  // Esc overtakes the two keys held before it, which stay in the queue.
  window_->Key(Down(0x1B, 1, 0));
  EXPECT_TRUE(window_->KeysReady());
  EXPECT_EQ(Taken(), std::deque<KeyEvent>{Esc});

  // Resize answers true only for a new size, so repeating the present one gives false.
  EXPECT_FALSE(window_->Resize(20, 50));
  ASSERT_TRUE(window_->Resize(25, 80));
  Resized(25, 80);
  Apply(window_->Redraw());
  ExpectShows(model);
  EXPECT_EQ(window_->CursorRow(), 11);
  EXPECT_EQ(window_->CursorColumn(), 1);
  // The held keys come out in the order typed, and Esc is not delivered a second time.
  EXPECT_EQ(Taken(), (std::deque<KeyEvent>{Ch('a'), Ext(scan::F1)}));
}

TEST_F(ConsoleWindowTest, AFloodWhileTooSmallRingsOnceAndStillLetsEscThrough) {
  Open(10, 40);
  int bells = 0;
  // Key returns whether to ring, so the sum counts the bells: several presses go past the limit,
  // yet only one of them may ring.
  for (std::size_t i = 0; i < TypeAheadLimit + 5; ++i) bells += window_->Key(Down(0x41, 30, u'a'));
  EXPECT_EQ(bells, 1);
  window_->Key(Down(0x1B, 1, 0));
  // The window is still too small, so the held letters stay back and Esc comes alone.
  EXPECT_EQ(Taken(), std::deque<KeyEvent>{Esc});
}

}  // namespace
}  // namespace qth
