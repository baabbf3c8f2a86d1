#include "screen_parts.h"

namespace qth {
namespace {

constexpr const char* LocatorLabel = "Locator:                ";

}  // namespace

void ShowLatLong(Console& console, const Station& station, FormOrigin origin) {
  const std::string_view latLetter(&station.lat.hemisphere, 1),
      lonLetter(&station.lon.hemisphere, 1);
  WriteAngleLines(
      console, origin.row + 2, origin.column,
      {"Latitude:", PlainNumberText(station.lat.degrees), PlainNumberText(station.lat.minutes),
       PlainNumberText(station.lat.seconds), "North or South          ", latLetter});
  WriteAngleLines(
      console, origin.row + 6, origin.column,
      {"Longitude:", PlainNumberText(station.lon.degrees), PlainNumberText(station.lon.minutes),
       PlainNumberText(station.lon.seconds), "East or West            ", lonLetter});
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

bool IsScreenLocatorLength(const EntryFields& fields) {
  return fields.EntryCount == 4 || fields.EntryCount == ScreenLocatorLength;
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
    if (IsScreenLocatorLength(session.fields)) break;
    console.ErrorBeep();
  }
  session.CurrentStation = LocatorToPosition(session.fields.EntryText);
  ShowLatLong(console, session.CurrentStation, FormOrigin{11, 1});
}

}  // namespace qth
