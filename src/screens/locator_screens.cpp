#include "screen_parts.h"

namespace qth {
namespace {

constexpr const char* LocatorLabel = "Locator:                ";

void ShowNumberLine(Console& console, int row, int column, const char* label, double value) {
  console.MoveCursor(row, column);
  console.WriteText(label);
  console.WriteLine(PlainNumberText(value));
}

void ShowLetterLine(Console& console, int row, int column, const char* label, char letter) {
  console.MoveCursor(row, column);
  console.WriteText(label);
  console.WriteLine(std::string(1, letter));
}

}  // namespace

void ShowLatLong(Console& console, const Station& station, FormOrigin origin) {
  const struct {
    int row;
    const char* label;
    const DmsParts& parts;
    const char* letterLabel;
  } angles[] = {
      {origin.row + 2, "Latitude:", station.lat, "North or South          "},
      {origin.row + 6, "Longitude:", station.lon, "East or West            "},
  };
  const int c = origin.column;
  for (const auto& angle : angles) {
    console.MoveCursor(angle.row, c);
    console.WriteText(angle.label);
    ShowNumberLine(console, angle.row, c + 11, "Degrees     ", angle.parts.degrees);
    ShowNumberLine(console, angle.row + 1, c + 11, "Minutes     ", angle.parts.minutes);
    ShowNumberLine(console, angle.row + 2, c + 11, "Seconds     ", angle.parts.seconds);
    ShowLetterLine(console, angle.row + 3, c, angle.letterLabel, angle.parts.hemisphere);
  }
}

void ReadLocatorAt(Session& session, int row, int column) {
  Console& console = session.console;
  console.MoveCursor(row, column);
  console.WriteText(LocatorLabel);
  session.fields.LocatorLowBounds = "AA00AA";
  session.fields.LocatorHighBounds = "RR99XX";
  session.fields.FieldWidth = 6;
  ReadLocatorField(console, session.fields);
}

bool IsLocatorLength(const EntryFields& fields) {
  return fields.EntryCount == 4 || fields.EntryCount == 6;
}

void LatLongToLocatorScreen(Session& session) {
  Console& console = session.console;
  ShowCoordinateHints(console);
  console.SetViewport(9, 23);
  console.ClearViewport();
  console.MoveCursor(9, 1);
  console.WriteLine("STATION LOCATION");
  FormOrigin origin{11, 1};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, origin.row + 5, origin.column, session.ComputedLocator);
}

void LocatorToLatLongScreen(Session& session) {
  Console& console = session.console;
  for (;;) {
    ShowLocatorHints(console);
    console.SetViewport(9, 23);
    console.ClearViewport();
    console.MoveCursor(9, 1);
    console.WriteLine("STATION LOCATION");
    ReadLocatorAt(session, 11, 1);
    if (IsLocatorLength(session.fields)) break;
    console.ErrorBeep();
  }
  session.CurrentStation = LocatorToPosition(session.fields.EntryText);
  ShowLatLong(console, session.CurrentStation, FormOrigin{11, 1});
}

}  // namespace qth
