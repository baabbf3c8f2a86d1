/*
 * Types numbers and single letters into ReadNumberField and ReadChoiceKey and checks the value,
 * the cells shown, the cursor and the beeps. The width, limits and choice set go into the shared
 * fields before the call, where the readers find them. When the keys run out during an entry,
 * ScriptExhausted stops the reader and the half-typed field can be examined.
 */
#include <gtest/gtest.h>

#include "entry_test_support.h"

namespace qth {
namespace {

using testing_support::EntryFixture;
using testing_support::Script;

struct NumberField : EntryFixture {
  static constexpr int Row = 11, Column = 25;
  void Read(std::string_view keys, float limit) {
    Script(term, keys);
    fields.FieldWidth = 5;
    fields.FieldLowerLimit = 0;
    fields.FieldUpperLimit = limit;
    console.MoveCursor(Row, Column);
    ReadNumberField(console, fields);
  }
  std::string Field() const { return console.Screen().Text(Row, Column, 6); }
};
class NumberFieldTest : public ::testing::Test, protected NumberField {};

struct NumberCase {
  const char* keys;
  float limit;
  float value;
  bool point;
  const char* shown;  // the five cells of the field and the one after
  int beeps;
};

TEST(NumberFieldTable, JudgesEveryKeyAsTyped) {
  // Limits are inclusive and tested as each key arrives: under 90, "95" fails at its '5', while
  // "90.5" passes as "90." and fails at the last digit. A refusal also takes back the decimal
  // point, so "90.5" followed by "1" ends with the flag false. Five characters end the field
  // without Return, as in "00045".
  const NumberCase cases[] = {
      {"12.5\r", 90, 12.5f, true, "12.5  ", 0},
      {"\r", 90, 0, false, "0     ", 0},
      {".\r", 90, 0, true, ".     ", 0},
      {"3.\r", 90, 3, true, "3.    ", 0},
      {"007\r", 90, 7, false, "007   ", 0},
      {"00045", 90, 45, false, "00045 ", 0},
      {"12.25", 90, 12.25f, true, "12.25 ", 0},
      {"90\r", 90, 90, false, "90    ", 0},
      {"95"
       "45\r",
       90, 45, false, "45    ", 1},
      {"90.5"
       "1\r",
       90, 1, false, "1     ", 1},
      {"12.5."
       "7\r",
       90, 7, false, "7     ", 1},
      {"1a"
       "1-"
       "1 "
       "\b"
       "\x01"
       "2\r",
       90, 2, false, "2     ", 5},
      {"1.5x"
       "8\r",
       90, 8, false, "8     ", 1},
      {"59.99", 59.99f, 59.99f, true, "59.99 ", 0},
      {"60"
       "5\r",
       59.99f, 5, false, "5     ", 1},
      {"180\r", 180, 180, false, "180   ", 0},
      {"181"
       "18.5\r",
       180, 18.5f, true, "18.5  ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    NumberField f;
    f.Read(c.keys, c.limit);
    // Exact comparison holds because 12.5 and 12.25 are exact in binary and 59.99 is compared with
    // the same nearest float.
    EXPECT_EQ(f.fields.EnteredValue, c.value);
    EXPECT_EQ(f.fields.DecimalPointTyped, c.point);
    EXPECT_EQ(f.Field(), c.shown);
    EXPECT_EQ(f.console.CursorRow(), NumberField::Row + 1);
    EXPECT_EQ(f.console.CursorColumn(), 1);
    EXPECT_EQ(f.BeepsHeard(), c.beeps);
  }
}

TEST_F(NumberFieldTest, ARefusalThrowsTheWholeFieldAway) {
  EXPECT_THROW(Read("95", 90), ScriptExhausted);
  EXPECT_EQ(Field(), "_____ ");
  EXPECT_EQ(term.CursorRow(), Row);
  EXPECT_EQ(term.CursorColumn(), Column);
  EXPECT_EQ(fields.EntryText, "");
  EXPECT_EQ(term.Beeps(), 1);
}

TEST_F(NumberFieldTest, AFullFieldLeavesTheNextReturnUnread) {
  Read("12.25\r", 90);
  EXPECT_EQ(term.KeysLeft(), 1u);
  EXPECT_EQ(console.WaitKey(), "\r");
}

TEST_F(NumberFieldTest, UnderlinesTheFieldWhileItIsTyped) {
  EXPECT_THROW(Read("4.", 90), ScriptExhausted);
  EXPECT_EQ(Field(), "4.___ ");
  EXPECT_EQ(term.CursorColumn(), Column + 2);
}

class ChoiceKeyTest : public ::testing::Test, protected EntryFixture {};

TEST_F(ChoiceKeyTest, TakesOnlyKeysOfTheSetShownAsTyped) {
  Script(term, "x5\x01n");
  fields.ChoiceSet = "NnSs";
  console.MoveCursor(14, 25);
  ReadChoiceKey(console, fields);
  EXPECT_EQ(fields.EntryText, "n");
  EXPECT_EQ(console.Screen().Text(14, 24, 3), " n ");
  // The choice leaves the cursor on its own row, just after the letter, where a number field would
  // end the line.
  EXPECT_EQ(console.CursorColumn(), 26);
  EXPECT_EQ(BeepsHeard(), 3);
}

TEST_F(ChoiceKeyTest, ComparesCaseExactly) {
  Script(term, "sS");
  // With capitals alone in the set the 's' is refused; accepting both cases means listing both, as
  // "NnSs" does.
  fields.ChoiceSet = "NS";
  console.MoveCursor(14, 25);
  ReadChoiceKey(console, fields);
  EXPECT_EQ(fields.EntryText, "S");
  EXPECT_EQ(BeepsHeard(), 1);
}

}  // namespace
}  // namespace qth
