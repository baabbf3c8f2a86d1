#include <cmath>
#include <cstdio>
#include <string>

#include "screen_parts.h"

namespace qth {
namespace {

const std::string MessageBlanks(79, ' ');

bool SamePlace(const Position& a, const Position& b) {
  return ArcSecondsToRadians(a.lat) == ArcSecondsToRadians(b.lat) &&
         ArcSecondsToRadians(a.lon) == ArcSecondsToRadians(b.lon);
}

}  // namespace

void ShowPathResults(Console& console, const PathResult& result) {
  const struct {
    int column;
    const char* label;
    float value;
    int digitPositions;
    const char* unit;
  } items[] = {
      {1, "SHORT PATH", result.shortPath, 5, " km"},
      {25, "LONG PATH", result.longPath, 5, " km"},
      {52, "GREAT CIRCLE BEARING", result.bearing, 3, " degrees"},
  };
  for (const auto& item : items) {
    console.MoveCursor(21, item.column);
    console.WriteLine(item.label);
    console.MoveCursor(22, item.column);
    console.WriteText(MaskedNumber(item.value, item.digitPositions));
    console.WriteLine(item.unit);
  }
  console.SetViewport(5, 23);
}

std::optional<StoredHome> StoredHomeOffer(Session& session, HomeBlock order) {
  Console& console = session.console;
  const bool anew = AskToEnterAnew(console, order, session.Home,
                                   "<E> Enter new data   <ANY OTHER KEY> Use above data");
  console.MoveCursor(22, 1);
  console.WriteLine(MessageBlanks);
  console.StatusText = console.CreditLine;
  console.DrawStatusLine();
  if (anew) return std::nullopt;
  return StoredHome{HomeStationPosition(session.Home), session.Home.Locator};
}

namespace {

StoredHome EnterHomeByCoordinates(Session& session) {
  Console& console = session.console;
  console.SetViewport(11, 23);
  console.ClearViewport();
  console.SetViewport(9, 23);
  FormOrigin origin{11, 1};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, 19, 1, session.ComputedLocator);
  return StoredHome{session.CurrentStation.position, session.ComputedLocator};
}

Position EnterDxByCoordinates(Session& session) {
  Console& console = session.console;
  console.MoveCursor(9, 41);
  console.WriteLine("DX STATION");
  console.MoveCursor(22, 1);
  console.WriteLine(MessageBlanks);
  for (int row = 11; row <= 21; ++row) {
    console.MoveCursor(row, 41);
    console.WriteLine(std::string(38, ' '));
  }
  FormOrigin origin{11, 41};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, 19, 41, session.ComputedLocator);
  return session.CurrentStation.position;
}

// The home header, and the stored home station when the user keeps it.
std::optional<StoredHome> BeginHomeStation(Session& session, HomeBlock order) {
  Console& console = session.console;
  console.SetViewport(9, 23);
  console.ClearViewport();
  console.MoveCursor(9, 1);
  console.WriteLine("HOME STATION");
  if (!session.Home.Known) return std::nullopt;
  return StoredHomeOffer(session, order);
}

StoredHome EnterHomeByLocator(Session& session) {
  Console& console = session.console;
  for (;;) {
    console.SetViewport(9, 23);
    console.ClearViewport();
    console.MoveCursor(9, 1);
    console.WriteLine("HOME STATION");
    ReadLocatorAt(session, 11, 1);
    if (IsScreenLocatorLength(session.fields)) break;
    console.ErrorBeep();
  }
  std::string locator = session.fields.EntryText;
  session.CurrentStation = LocatorToPosition(locator);
  ShowLatLong(console, session.CurrentStation, FormOrigin{11, 1});
  return StoredHome{session.CurrentStation.position, locator};
}

std::string EnterDxLocator(Session& session, const std::string& homeLocator) {
  Console& console = session.console;
  for (;;) {
    console.MoveCursor(9, 41);
    console.WriteLine(std::string(39, ' '));
    console.MoveCursor(9, 41);
    console.WriteLine("DX STATION");
    for (;;) {
      console.MoveCursor(11, 41);
      console.WriteLine(std::string(32, ' '));
      ReadLocatorAt(session, 11, 41);
      // The same text is refused before its length is judged.
      if (session.fields.EntryText != homeLocator) break;
      console.ErrorBeep();
    }
    if (IsScreenLocatorLength(session.fields)) return session.fields.EntryText;
    console.ErrorBeep();
  }
}

}  // namespace

void LatLongDistanceScreen(Session& session) {
  Console& console = session.console;
  ShowCoordinateHints(console);
  std::optional<StoredHome> home = BeginHomeStation(session, HomeBlock::LocatorLast);
  if (!home) home = EnterHomeByCoordinates(session);
  const HomePath homePath = BeginPathResult(home->position);
  for (;;) {
    Position dx = EnterDxByCoordinates(session);
    if (!SamePlace(home->position, dx)) {
      ShowPathResults(console, FinishPathResult(homePath, dx));
      return;
    }
    console.ErrorBeep();
    console.MoveCursor(22, 1);
    console.WriteLine("The two locations must be different!");
    if (!session.RunAgainPrompt()) {
      console.SetViewport(5, 23);
      return;
    }
  }
}

void LocatorDistanceScreen(Session& session) {
  Console& console = session.console;
  ShowLocatorHints(console);
  std::optional<StoredHome> home = BeginHomeStation(session, HomeBlock::LocatorFirst);
  if (!home) home = EnterHomeByLocator(session);
  const HomePath homePath = BeginPathResult(home->position);
  std::string dxLocator = EnterDxLocator(session, home->locator);
  session.CurrentStation = LocatorToPosition(dxLocator);
  ShowLatLong(console, session.CurrentStation, FormOrigin{10, 41});
  ShowPathResults(console, FinishPathResult(homePath, session.CurrentStation.position));
}

}  // namespace qth
