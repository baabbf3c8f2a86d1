#include "entry.h"
#include "numbers.h"
#include "stations.h"

namespace qth {
namespace {

// The degrees, minutes and seconds of one angle as the number fields give
// them, in single precision; the latitude block and then the longitude
// block use the same three.
struct DmsWorkingValues {
  float degrees = 0;
  float minutes = 0;
  float seconds = 0;
};

constexpr int LabelColumn = 11;  // "Degrees", "Minutes", "Seconds"
constexpr int FieldColumn = 24;  // first cell of each number field and of the answers

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(row, column);
  console.WriteText(text);
}

void WriteLineAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(row, column);
  console.WriteLine(text);
}

float ReadNumberAt(Console& console, EntryFields& fields, int row, int column) {
  console.MoveCursor(row, column);
  ReadNumberField(console, fields);
  return fields.EnteredValue;
}

// 90 degrees is shown and kept as 89 degrees 59 minutes. The typed text is
// wiped first: leading zeros ("00090") would otherwise show past the 89.
void ShowPoleCap(Console& console, const EntryFields& fields, int row, int column) {
  WriteAt(console, row, column + FieldColumn, RepeatChar(fields.FieldWidth, ' '));
  // The plain number's leading blank falls just before the field.
  WriteLineAt(console, row, column + FieldColumn - 1, PlainNumberText(CappedDegrees));
  WriteLineAt(console, row + 1, column + FieldColumn - 1, PlainNumberText(CappedMinutes));
  WriteLineAt(console, row + 2, column + FieldColumn, "0");
}

// A decimal point in the degrees or the minutes makes that the whole angle.
DmsWorkingValues ReadDmsBlock(Console& console, EntryFields& fields, const FormOrigin& origin) {
  const int r = origin.row, c = origin.column;
  WriteLineAt(console, r, c + LabelColumn, "Degrees");
  WriteLineAt(console, r + 1, c + LabelColumn, "Minutes");
  WriteLineAt(console, r + 2, c + LabelColumn, "Seconds");
  DmsWorkingValues dms;
  dms.degrees = ReadNumberAt(console, fields, r, c + FieldColumn);
  if (dms.degrees == fields.FieldUpperLimit && dms.degrees == PoleDegrees) {
    dms = {CappedDegrees, CappedMinutes, 0};
    ShowPoleCap(console, fields, r, c);
    return dms;
  }
  if (fields.DecimalPointTyped) {
    WriteLineAt(console, r + 1, c + FieldColumn, "0");
    WriteLineAt(console, r + 2, c + FieldColumn, "0");
    return dms;
  }
  fields.FieldUpperLimit = MinuteLimit;
  dms.minutes = ReadNumberAt(console, fields, r + 1, c + FieldColumn);
  if (fields.DecimalPointTyped) {
    WriteLineAt(console, r + 2, c + FieldColumn, "0");
    return dms;
  }
  fields.FieldUpperLimit = MinuteLimit;
  dms.seconds = ReadNumberAt(console, fields, r + 2, c + FieldColumn);
  return dms;
}

DmsParts ToDmsParts(const DmsWorkingValues& dms, char hemisphere) {
  return {dms.degrees, dms.minutes, dms.seconds, hemisphere};
}

// Asks for the hemisphere on the row below the block, blanked from the
// form's own column so that a form in the right half leaves the left alone.
char ReadHemisphere(Console& console, EntryFields& fields, const FormOrigin& origin,
                    std::string_view prompt, std::string_view choices) {
  const int row = origin.row + 3;
  WriteLineAt(console, row, origin.column, RepeatChar(ScreenColumns - origin.column, ' '));
  WriteAt(console, row, origin.column, prompt);
  fields.ChoiceSet = choices;
  ReadChoiceKey(console, fields);
  const char answer = fields.EntryText[0];
  return answer >= 'a' && answer <= 'z' ? static_cast<char>(answer - 32) : answer;
}

// What tells the latitude block from the longitude block.
struct AngleForm {
  const char* label;
  float degreeLimit;
  const char* prompt;
  const char* choices;
  char positive, negative;
};
constexpr AngleForm Latitude{
    "Latitude:", LatitudeDegreeLimit, "North or South (N/S)  ? ", "NnSs", 'N', 'S'};
constexpr AngleForm Longitude{
    "Longitude:", LongitudeDegreeLimit, "East or West (E/W)    ? ", "EeWw", 'E', 'W'};

// One angle at the origin: its parts and seconds of arc are kept before the
// hemisphere is asked, and the sign applied when the answer comes.
void ReadAngle(Console& console, EntryFields& fields, const FormOrigin& origin,
               const AngleForm& form, DmsParts& parts, ArcSeconds& arcSeconds) {
  WriteAt(console, origin.row, origin.column, form.label);
  fields.FieldLowerLimit = 0;
  fields.FieldUpperLimit = form.degreeLimit;
  const DmsWorkingValues dms = ReadDmsBlock(console, fields, origin);
  parts = ToDmsParts(dms, form.positive);
  arcSeconds = DmsToArcSeconds(dms.degrees, dms.minutes, dms.seconds);
  parts.hemisphere = ReadHemisphere(console, fields, origin, form.prompt, form.choices);
  if (parts.hemisphere == form.negative) arcSeconds = -arcSeconds;
}

}  // namespace

void ShowCoordinateHints(Console& console) {
  console.HintLines = {"If your Degree or Minute entry includes a decimal point, the program",
                       "accepts the entry as complete and does not ask for the remaining",
                       "values.  A null entry (just pressing RETURN) gives a value of zero."};
  console.ShowHintLines();
}

void ReadCoordinateForm(Console& console, EntryFields& fields, FormOrigin& origin,
                        Station& current) {
  fields.FieldWidth = 5;
  ReadAngle(console, fields, origin, Latitude, current.lat, current.position.lat);
  origin.row += 4;
  ReadAngle(console, fields, origin, Longitude, current.lon, current.position.lon);
}

}  // namespace qth
