/*
 * Takes a locator from the keyboard, refusing a wrong key on the spot instead of restarting the
 * field. ReadLocatorField draws the empty field and hands over to CollectLocator, again and again
 * until that succeeds. EntryCount ties the steps together: it is the next position to check, the
 * length so far and the cursor offset at the end.
 */
#include "entry.h"

namespace qth {
namespace {

constexpr char Return = '\r';
constexpr char Backspace = '\b';

void StartLocatorField(Console& console, EntryFields& fields, int row, int column) {
  fields.EntryText.clear();
  fields.EntryCount = 0;
  console.MoveCursor(row, column);
  console.WriteText(RepeatChar(fields.FieldWidth, '_'));
  console.MoveCursor(row, column);
}

char LocatorUpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
}

// A key without a character is judged by its leading 0, below every bound.
bool FitsNextLocatorPosition(const EntryFields& fields, char ch) {
  const auto position = static_cast<std::size_t>(fields.EntryCount);
  // Keys past the shorter bounds string are refused, which also keeps the indexing below in range.
  if (position >= fields.LocatorLowBounds.size() || position >= fields.LocatorHighBounds.size())
    return false;
  const auto code = static_cast<unsigned char>(ch);
  // With the default bounds, position 2 runs from '0' to '9', so 'A' is refused there.
  return code >= static_cast<unsigned char>(fields.LocatorLowBounds[position]) &&
         code <= static_cast<unsigned char>(fields.LocatorHighBounds[position]);
}

// Collects characters until RETURN or a full field (true), or BACKSPACE,
// which throws the field away (false).
bool CollectLocator(Console& console, EntryFields& fields) {
  while (fields.EntryCount < fields.FieldWidth) {
    const KeyCode key = console.WaitKey();
    const char ch = LocatorUpperCase(key[0]);
    if (ch == Backspace) return false;
    // RETURN on an empty field falls through to the bounds check; with the default bounds it beeps
    // there.
    if (ch == Return && fields.EntryCount > 0) return true;
    if (!FitsNextLocatorPosition(fields, ch)) {
      // The user simply types another key for the same position.
      console.ErrorBeep();
      continue;
    }
    console.WriteText(std::string(1, ch));
    fields.EntryText += ch;
    ++fields.EntryCount;
  }
  return true;
}

}  // namespace

void ReadLocatorField(Console& console, EntryFields& fields) {
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  for (;;) {
    StartLocatorField(console, fields, row, column);
    if (CollectLocator(console, fields)) break;
    console.ErrorBeep();
  }
  console.MoveCursor(row, column + fields.EntryCount);
  // Blanks the underscores left over: width 6 with 4 typed writes two spaces.
  console.WriteLine(RepeatChar(fields.FieldWidth - fields.EntryCount, ' '));
}

void ShowLocatorHints(Console& console) {
  console.HintLines = {"Locators must be entered in four or six digit form,",
                       "from AA00 to RR99 (four digit) or AA00AA to RR99XX (six digit).",
                       "Calculations are made from the CENTRE of the locator square."};
  console.ShowHintLines();
}

}  // namespace qth
