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

// Reads one number into an underlined field at the cursor.
void ReadNumberField(Console& console, EntryFields& fields);
// Reads one key of fields.ChoiceSet, shown at the cursor, left in EntryText.
void ReadChoiceKey(Console& console, EntryFields& fields);
// Reads up to FieldWidth locator characters at the cursor, upper case.
void ReadLocatorField(Console& console, EntryFields& fields);

void ShowLocatorHints(Console& console);
void ShowCoordinateHints(Console& console);
// Reads a whole latitude and longitude at `origin` into `current`; the
// origin's row comes back advanced by 4.
void ReadCoordinateForm(Console& console, EntryFields& fields, FormOrigin& origin,
                        Station& current);

}  // namespace qth
