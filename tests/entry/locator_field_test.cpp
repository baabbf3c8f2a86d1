/*
 * Types locators into ReadLocatorField and checks the stored text, the cells shown, the cursor and
 * the beeps; a last test checks where the hint lines stand. Keys are judged by position: A to R in
 * the first pair, digits in the second, A to X in the third, with small letters turned into
 * capitals. Return can end the field early, and the sixth character ends it by itself.
 */
#include <gtest/gtest.h>

#include "entry_test_support.h"

namespace qth {
namespace {

using testing_support::EntryFixture;
using testing_support::Script;

struct LocatorField : EntryFixture {
  static constexpr int Row = 11, Column = 25;
  void Read(std::string_view keys) {
    Script(term, keys);
    fields.FieldWidth = 6;
    console.MoveCursor(Row, Column);
    ReadLocatorField(console, fields);
  }
  std::string Field() const { return console.Screen().Text(Row, Column, 7); }
};
// TEST_F bodies derive from this class, so protected inheritance still lets them use Read and
// Field directly.
class LocatorFieldTest : public ::testing::Test, protected LocatorField {};

struct LocatorCase {
  const char* keys;
  const char* text;
  const char* shown;  // the six cells of the field and the one after
  int beeps;
};

TEST(LocatorFieldTable, ChecksEachPositionAsTyped) {
  // '@' and '[' are the characters just before 'A' and just after 'Z'. Return is refused on an
  // empty field but taken after two or five characters, so the field itself does not insist on
  // four or six. A refused key costs only itself: after "JO65", "yZ5" beeps three times and "AX"
  // still completes the locator.
  const LocatorCase cases[] = {
      {"jo65\r", "JO65", "JO65   ", 0},
      {"JO65ax", "JO65AX", "JO65AX ", 0},
      {"Ss"
       "jo65\r",
       "JO65", "JO65   ", 2},
      {"J5"
       "OA"
       "65\r",
       "JO65", "JO65   ", 2},
      {"JO65"
       "yZ5"
       "AX",
       "JO65AX", "JO65AX ", 3},
      {"\r"
       "\x01"
       "@"
       "["
       "AR"
       "09"
       "AX",
       "AR09AX", "AR09AX ", 4},
      {"JO\r", "JO", "JO     ", 0},
      {"JO65A\r", "JO65A", "JO65A  ", 0},
      {"JO6\b"
       "KP12\r",
       "KP12", "KP12   ", 1},
      {"KP\x01"
       "1\x01"
       "2\r",
       "KP12", "KP12   ", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    LocatorField f;
    f.Read(c.keys);
    EXPECT_EQ(f.fields.EntryText, c.text);
    EXPECT_EQ(f.fields.EntryCount, static_cast<int>(std::string_view(c.text).size()));
    EXPECT_EQ(f.Field(), c.shown);
    EXPECT_EQ(f.console.CursorRow(), LocatorField::Row + 1);
    EXPECT_EQ(f.console.CursorColumn(), 1);
    EXPECT_EQ(f.BeepsHeard(), c.beeps);
  }
}

TEST_F(LocatorFieldTest, AnOutOfRangeKeyLeavesTheCursorOnItsCell) {
  EXPECT_THROW(Read("Js"), ScriptExhausted);
  EXPECT_EQ(Field(), "J_____ ");
  EXPECT_EQ(term.CursorColumn(), Column + 1);
  EXPECT_EQ(term.Beeps(), 1);
}

TEST_F(LocatorFieldTest, BackspaceClearsTheWholeField) {
  // Backspace, unlike an out-of-range key, discards all three characters typed, and it beeps as
  // well.
  EXPECT_THROW(Read("JO6\b"), ScriptExhausted);
  EXPECT_EQ(Field(), "______ ");
  EXPECT_EQ(term.CursorColumn(), Column);
  EXPECT_EQ(fields.EntryText, "");
  EXPECT_EQ(term.Beeps(), 1);
}

TEST_F(LocatorFieldTest, TheSixthCharacterLeavesTheNextReturnUnread) {
  Read("IO91wm\r");
  EXPECT_EQ(fields.EntryText, "IO91WM");
  EXPECT_EQ(console.WaitKey(), "\r");
}

// Each screen shows its hints just before asking; a hint out of place or
// mistyped misleads the user about what the entry accepts.
TEST(EntryHints, FillRowsFiveToSevenCentred) {
  const std::pair<void (*)(Console&), std::array<std::string_view, 3>> cases[] = {
      {ShowLocatorHints,
       {"Locators must be entered in four or six digit form,",
        "from AA00 to RR99 (four digit) or AA00AA to RR99XX (six digit).",
        "Calculations are made from the CENTRE of the locator square."}},
      {ShowCoordinateHints,
       {"If your Degree or Minute entry includes a decimal point, the program",
        "accepts the entry as complete and does not ask for the remaining",
        "values.  A null entry (just pressing RETURN) gives a value of zero."}},
  };
  for (const auto& [show, hints] : cases) {
    EntryFixture f;
    show(f.console);
    for (int i = 0; i < 3; ++i) {
      const int column = CentreColumn(hints[i]);
      const std::string row = f.console.Screen().Text(5 + i, 1);
      EXPECT_EQ(row.substr(column - 1, hints[i].size()), hints[i]);
      // Columns count from 1 and string positions from 0: the 63-character hint starts in column
      // 8, position 7, with only blanks before it.
      EXPECT_EQ(row.find_first_not_of(' '), static_cast<std::size_t>(column - 1));
    }
  }
}

}  // namespace
}  // namespace qth
