#include <cstdlib>

#include "entry.h"

namespace qth {
namespace {

constexpr char Return = '\r';

// What became of one key typed into a number field.
enum class KeyVerdict { Refused, Accepted, Completed };

// Redraws the field empty at its origin and forgets everything typed.
void StartNumberField(Console& console, EntryFields& fields, int row, int column) {
  console.MoveCursor(row, column);
  console.WriteText(RepeatChar(fields.FieldWidth, '_'));
  console.MoveCursor(row, column);
  fields.EntryText.clear();
  fields.EntryCount = 0;
  fields.EnteredValue = 0;
  fields.DecimalPointTyped = false;
}

// The decimal value of the typed digits, rounded once to single precision;
// an empty text or a point alone reads 0 because strtof converts nothing.
float NumberTextValue(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}

KeyVerdict JudgeNumberKey(Console& console, EntryFields& fields, const KeyCode& key,
                          int& pointsTyped) {
  if (key.size() != 1) return KeyVerdict::Refused;
  const char ch = key[0];
  const bool digit = ch >= '0' && ch <= '9';
  if (ch == '.') {
    if (++pointsTyped == 2) return KeyVerdict::Refused;
    fields.DecimalPointTyped = true;
  } else if (!digit && ch != Return) {
    return KeyVerdict::Refused;
  }
  fields.EntryText += ch;
  if (ch != Return) {
    ++fields.EntryCount;
    console.WriteText(key);
  }
  fields.EnteredValue = NumberTextValue(fields.EntryText);
  // Judged after every key, so digits that already pass the limit are
  // refused at once rather than when the field is complete.
  if (fields.EnteredValue > fields.FieldUpperLimit) return KeyVerdict::Refused;
  const bool complete = ch == Return || fields.EntryCount == fields.FieldWidth;
  if (!complete) return KeyVerdict::Accepted;
  if (fields.EnteredValue < fields.FieldLowerLimit) return KeyVerdict::Refused;
  return KeyVerdict::Completed;
}

// Collects keys until the field completes (true) or a key is refused (false).
bool CollectNumber(Console& console, EntryFields& fields) {
  int pointsTyped = 0;
  for (;;) {
    switch (JudgeNumberKey(console, fields, console.WaitKey(), pointsTyped)) {
      case KeyVerdict::Refused:
        return false;
      case KeyVerdict::Completed:
        return true;
      case KeyVerdict::Accepted:
        break;
    }
  }
}

void FinishNumberField(Console& console, EntryFields& fields, int row, int column) {
  const bool nullEntry = fields.EntryText == std::string(1, Return);
  if (nullEntry && fields.FieldLowerLimit == 0) {
    console.MoveCursor(row, column);
    console.WriteText("0");
    fields.EntryCount = 1;
  }
  console.MoveCursor(row, column + fields.EntryCount);
  console.WriteLine(RepeatChar(fields.FieldWidth - fields.EntryCount, ' '));
}

}  // namespace

void ReadNumberField(Console& console, EntryFields& fields) {
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  for (;;) {
    StartNumberField(console, fields, row, column);
    if (CollectNumber(console, fields)) break;
    console.ErrorBeep();
  }
  FinishNumberField(console, fields, row, column);
}

void ReadChoiceKey(Console& console, EntryFields& fields) {
  for (;;) {
    KeyCode key = console.WaitKey();
    // Exact comparison: an answer in either case must be listed in both.
    if (key.size() == 1 && fields.ChoiceSet.find(key[0]) != std::string::npos) {
      fields.EntryText = key;
      console.WriteText(key);
      return;
    }
    console.ErrorBeep();
  }
}

}  // namespace qth
