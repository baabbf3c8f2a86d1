// Checked keyboard entry: numbers, choice letters and locators judged key by
// key as they are typed, and the latitude/longitude form with its hint lines.
#pragma once

#include <cstdint>
#include <string>

#include "console.h"
#include "geodesy.h"

namespace qth {

// The fields an entry shares with its caller; only one entry is active at a time.
struct EntryFields {
  std::int16_t FieldWidth = 5;
  float FieldUpperLimit = 0;
  float FieldLowerLimit = 0;
  std::string EntryText;
  std::int16_t EntryCount = 0;
  float EnteredValue = 0;
  bool DecimalPointTyped = false;
  std::string ChoiceSet;
  std::string LocatorLowBounds = "AA00AA";
  std::string LocatorHighBounds = "RR99XX";
};

// Where a coordinate form or a latitude/longitude block is anchored.
struct FormOrigin {
  int row = 11;
  int column = 1;
};

// Reads one number into an underlined field at the cursor, judging each key
// as typed: a key that breaks a rule or takes the value past FieldUpperLimit
// beeps and empties the field. Returns with EnteredValue, DecimalPointTyped
// and the cursor at column 1 of the next row. EntryText holds the keys taken,
// a closing RETURN included; EntryCount does not count it.
void ReadNumberField(Console& console, EntryFields& fields);
// Reads one key of fields.ChoiceSet, shown at the cursor, left in EntryText.
void ReadChoiceKey(Console& console, EntryFields& fields);
// Reads 1 to FieldWidth locator characters at the cursor, each checked
// against LocatorLowBounds/LocatorHighBounds at its position, into EntryText
// in upper case; the caller refuses lengths it cannot use.
void ReadLocatorField(Console& console, EntryFields& fields);

void ShowLocatorHints(Console& console);
void ShowCoordinateHints(Console& console);
// Reads a whole latitude and longitude at `origin` into `current`; the
// origin's row comes back advanced by 4.
void ReadCoordinateForm(Console& console, EntryFields& fields, FormOrigin& origin,
                        Station& current);

}  // namespace qth
