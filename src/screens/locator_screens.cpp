/*
 * Converts one station from coordinates to a locator or back, and supplies the locator entry and
 * position display that the distance screens share. ReadLocatorAt leaves its result in
 * session.fields; callers check it with IsScreenLocatorLength before they hand the text to
 * LocatorToPosition.
 */
#include "screen_parts.h"

namespace qth {

// The letters are one-character views into the station itself, used only during this call.
// Latitude starts at origin.row + 2 and longitude four rows lower, the height of one angle block.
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
  // Position by position the bounds allow A to R, 0 to 9 and A to X, the pairs of a Maidenhead
  // locator. They are set before each read because ReadLocatorField gets its settings through the
  // fields.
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
  console.SetViewport(WorkAreaTop, WorkAreaBottom);
  console.ClearViewport();
  console.MoveCursor(HeaderRow, HomeColumn);
  console.WriteLine("STATION LOCATION");
  FormOrigin origin{FormRow, HomeColumn};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  // Relies on the form having filled CurrentStation first.
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, origin.row + 5, origin.column, session.ComputedLocator);
}

void LocatorToLatLongScreen(Session& session) {
  Console& console = session.console;
  // A refused length redraws everything, hints included, so no part of the old entry remains.
  for (;;) {
    ShowLocatorHints(console);
    console.SetViewport(WorkAreaTop, WorkAreaBottom);
    console.ClearViewport();
    console.MoveCursor(HeaderRow, HomeColumn);
    console.WriteLine("STATION LOCATION");
    ReadLocatorAt(session, FormRow, HomeColumn);
    if (IsScreenLocatorLength(session.fields)) break;
    console.ErrorBeep();
  }
  session.CurrentStation = LocatorToPosition(session.fields.EntryText);
  ShowLatLong(console, session.CurrentStation, FormOrigin{FormRow, HomeColumn});
}

}  // namespace qth
