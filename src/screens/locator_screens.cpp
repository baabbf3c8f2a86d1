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
  const int r = origin.row, c = origin.column;
  console.MoveCursor(r + 2, c);
  console.WriteText("Latitude:");
  ShowNumberLine(console, r + 2, c + 11, "Degrees     ", station.lat.degrees);
  ShowNumberLine(console, r + 3, c + 11, "Minutes     ", station.lat.minutes);
  ShowNumberLine(console, r + 4, c + 11, "Seconds     ", station.lat.seconds);
  ShowLetterLine(console, r + 5, c, "North or South          ", station.lat.hemisphere);
  console.MoveCursor(r + 6, c);
  console.WriteText("Longitude:");
  ShowNumberLine(console, r + 6, c + 11, "Degrees     ", station.lon.degrees);
  ShowNumberLine(console, r + 7, c + 11, "Minutes     ", station.lon.minutes);
  ShowNumberLine(console, r + 8, c + 11, "Seconds     ", station.lon.seconds);
  ShowLetterLine(console, r + 9, c, "East or West            ", station.lon.hemisphere);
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
