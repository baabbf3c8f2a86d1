/*
 * Keeps or replaces the home station held in memory and writes a new one to disc on request. A
 * station already known is offered first, and the form opens only when there is none or the user
 * asks to enter anew. The form fills the session's current station and computed locator, and the
 * home record is built from those two only once S is pressed.
 */
#include "screen_parts.h"

namespace qth {
namespace {

void WriteMessage(Console& console, std::string_view text) {
  console.MoveCursor(MessageRow, 1);
  console.WriteLine(text);
}

// The length is tested first, so an empty or longer key code matches nothing and key[0] is read
// only when it exists.
bool IsKey(const KeyCode& key, char upper, char lower) {
  return key.size() == 1 && (key[0] == upper || key[0] == lower);
}

// Shows the stored station and asks whether to keep it; true when the user
// wants to enter a new one.
bool OfferStoredStation(StoreScreenContext& context) {
  Console& console = context.console;
  if (AskToEnterAnew(console, HomeBlock::LocatorLast, context.home,
                     "<E> Enter new data   <ANY OTHER KEY> Retain existing data"))
    return true;
  ClearMessageRow(console);
  WriteMessage(console, "The above default data will be retained in memory.");
  return false;
}

void EnterStation(StoreScreenContext& context) {
  Console& console = context.console;
  console.SetViewport(WorkAreaTop, WorkAreaBottom);
  console.ClearViewport();
  console.ShowCreditLine();
  console.MoveCursor(HeaderRow, HomeColumn);
  console.WriteLine("HOME STATION");
  FormOrigin origin{FormRow, HomeColumn};
  ReadCoordinateForm(console, context.fields, origin, context.currentStation);
  // Has to follow the form, which fills the position. StationToStore later copies this locator
  // without working it out again, so the two must stay in step.
  context.computedLocator = PositionToLocator(context.currentStation.position);
  WriteLocatorLine(console, origin.row + 5, origin.column, context.computedLocator);
}

HomeStation StationToStore(const StoreScreenContext& context) {
  const Station& station = context.currentStation;
  HomeStation home;
  home.LatDegrees = static_cast<float>(station.lat.degrees);
  home.LatMinutes = static_cast<float>(station.lat.minutes);
  home.LatSeconds = static_cast<float>(station.lat.seconds);
  home.LatHemisphere = std::string(1, station.lat.hemisphere);
  home.LonDegrees = static_cast<float>(station.lon.degrees);
  home.LonMinutes = static_cast<float>(station.lon.minutes);
  home.LonSeconds = static_cast<float>(station.lon.seconds);
  home.LonHemisphere = std::string(1, station.lon.hemisphere);
  home.Locator = context.computedLocator;
  // From now on the screen offers this station before it opens the form. OnDisc is left to
  // StoreStation, which knows how the save went.
  home.Known = true;
  return home;
}

// The station the user asked to store is theirs for this run even when the
// disc refuses it; the message says that the file still holds the old one.
void StoreStation(StoreScreenContext& context) {
  // The whole record is replaced here, so OnDisc can be set only afterwards, from the result of
  // the save.
  context.home = StationToStore(context);
  context.home.OnDisc = SaveHomeStationFile(context.home, context.file);
  if (context.home.OnDisc) {
    WriteMessage(context.console, "Home station location data has been saved.");
  } else {
    WriteMessage(context.console,
                 "The data could not be saved on disc; it is kept in memory for this run only.");
  }
}

}  // namespace

void StoreHomeStationScreen(StoreScreenContext& context) {
  Console& console = context.console;
  ShowCoordinateHints(console);
  // With no station known the question is skipped and the form comes at once.
  if (context.home.Known && !OfferStoredStation(context)) return;
  for (;;) {
    EnterStation(context);
    console.ShowStatus("<S> store this data on disc  <ENTER> run again  <ANY OTHER KEY> exit");
    KeyCode key = console.WaitKey();
    // Another round overwrites the current station and its locator, but the home record stays as
    // it was.
    if (key == "\r") {
      console.ShowCreditLine();
      continue;
    }
    if (IsKey(key, 'S', 's')) {
      StoreStation(context);
    } else {
      WriteMessage(console, "The default data will be retained and the above discarded.");
    }
    return;
  }
}

}  // namespace qth
