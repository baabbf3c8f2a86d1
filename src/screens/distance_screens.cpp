#include <cmath>
#include <cstdio>
#include <string>

#include "screen_parts.h"

namespace qth {
namespace {

// The parts of the DX block blanked before it is entered anew: the header
// row, the form rows down to the result labels, and the locator row.
constexpr int DxHeaderBlankWidth = 39;
constexpr int DxFormBlankWidth = 38;
constexpr int DxLocatorBlankWidth = 32;

}  // namespace

namespace {

// The results, and their bearing kept for the antenna keys.
void ShowPath(Session& session, const PathResult& result) {
  ShowPathResults(session.console, result);
  session.ShownBearing = static_cast<int>(std::lround(result.bearing));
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
      {1, "SHORT PATH", result.shortPath, PathDigitPositions, " km"},
      {25, "LONG PATH", result.longPath, PathDigitPositions, " km"},
      {52, "GREAT CIRCLE BEARING", result.bearing, BearingDigitPositions, " degrees"},
  };
  for (const auto& item : items) {
    console.MoveCursor(ResultLabelRow, item.column);
    console.WriteLine(item.label);
    console.MoveCursor(ResultRow, item.column);
    console.WriteText(MaskedNumber(item.value, item.digitPositions));
    console.WriteLine(item.unit);
  }
  console.SetViewport(BetweenBarsTop, WorkAreaBottom);
}

std::optional<PathEnd> StoredHomeOffer(Session& session, HomeBlock order) {
  Console& console = session.console;
  const bool anew = AskToEnterAnew(console, order, session.Home,
                                   "<E> Enter new data   <ANY OTHER KEY> Use above data");
  ClearMessageRow(console);
  console.ShowCreditLine();
  if (anew) return std::nullopt;
  return PathEnd{HomeStationPosition(session.Home), session.Home.Locator};
}

namespace {

PathEnd EnterHomeByCoordinates(Session& session) {
  Console& console = session.console;
  console.SetViewport(FormRow, WorkAreaBottom);
  console.ClearViewport();
  console.SetViewport(WorkAreaTop, WorkAreaBottom);
  FormOrigin origin{FormRow, HomeColumn};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, LocatorRow, HomeColumn, session.ComputedLocator);
  return PathEnd{session.CurrentStation.position, session.ComputedLocator};
}

// The DX block shares its rows with the home block, so it is blanked by writing spaces from
// DxColumn on; clearing the viewport would wipe the home station too. Blanking also removes the
// previous try, and ClearMessageRow its same-place message, when the caller loops.
Position EnterDxByCoordinates(Session& session) {
  Console& console = session.console;
  console.MoveCursor(HeaderRow, DxColumn);
  console.WriteLine("DX STATION");
  ClearMessageRow(console);
  for (int row = FormRow; row <= ResultLabelRow; ++row) {
    console.MoveCursor(row, DxColumn);
    console.WriteLine(std::string(DxFormBlankWidth, ' '));
  }
  FormOrigin origin{FormRow, DxColumn};
  ReadCoordinateForm(console, session.fields, origin, session.CurrentStation);
  session.ComputedLocator = PositionToLocator(session.CurrentStation.position);
  WriteLocatorLine(console, LocatorRow, DxColumn, session.ComputedLocator);
  return session.CurrentStation.position;
}

// The home header, and the stored home station when the user keeps it.
std::optional<PathEnd> BeginHomeStation(Session& session, HomeBlock order) {
  Console& console = session.console;
  console.SetViewport(WorkAreaTop, WorkAreaBottom);
  console.ClearViewport();
  console.MoveCursor(HeaderRow, HomeColumn);
  console.WriteLine("HOME STATION");
  if (!session.Home.Known) return std::nullopt;
  return StoredHomeOffer(session, order);
}

PathEnd EnterHomeByLocator(Session& session) {
  Console& console = session.console;
  for (;;) {
    console.SetViewport(WorkAreaTop, WorkAreaBottom);
    console.ClearViewport();
    console.MoveCursor(HeaderRow, HomeColumn);
    console.WriteLine("HOME STATION");
    ReadLocatorAt(session, FormRow, HomeColumn);
    if (IsScreenLocatorLength(session.fields)) break;
    console.ErrorBeep();
  }
  std::string locator = session.fields.EntryText;
  session.CurrentStation = LocatorToPosition(locator);
  ShowLatLong(console, session.CurrentStation, FormOrigin{FormRow, HomeColumn});
  return PathEnd{session.CurrentStation.position, locator};
}

// The inner loop refuses the home station's own text, the outer one a wrong length. The texts are
// compared, not the places: with home IO91WM, the entry IO91 differs and is accepted. Only the DX
// columns are blanked, which keeps the home block on screen.
std::string EnterDxLocator(Session& session, const std::string& homeLocator) {
  Console& console = session.console;
  for (;;) {
    console.MoveCursor(HeaderRow, DxColumn);
    console.WriteLine(std::string(DxHeaderBlankWidth, ' '));
    console.MoveCursor(HeaderRow, DxColumn);
    console.WriteLine("DX STATION");
    for (;;) {
      console.MoveCursor(FormRow, DxColumn);
      console.WriteLine(std::string(DxLocatorBlankWidth, ' '));
      ReadLocatorAt(session, FormRow, DxColumn);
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
  std::optional<PathEnd> home = BeginHomeStation(session, HomeBlock::LocatorLast);
  if (!home) home = EnterHomeByCoordinates(session);
  const PathStart homePath = BeginPathResult(home->position);
  for (;;) {
    Position dx = EnterDxByCoordinates(session);
    if (!SamePlace(home->position, dx)) {
      ShowPath(session, FinishPathResult(homePath, dx));
      return;
    }
    console.ErrorBeep();
    console.MoveCursor(MessageRow, 1);
    console.WriteLine(SamePlaceMessage);
    if (!session.RunAgainPrompt()) {
      console.SetViewport(BetweenBarsTop, WorkAreaBottom);
      return;
    }
  }
}

void LocatorDistanceScreen(Session& session) {
  Console& console = session.console;
  ShowLocatorHints(console);
  std::optional<PathEnd> home = BeginHomeStation(session, HomeBlock::LocatorFirst);
  if (!home) home = EnterHomeByLocator(session);
  const PathStart homePath = BeginPathResult(home->position);
  std::string dxLocator = EnterDxLocator(session, home->locator);
  session.CurrentStation = LocatorToPosition(dxLocator);
  ShowLatLong(console, session.CurrentStation, FormOrigin{FormRow - 1, DxColumn});
  ShowPath(session, FinishPathResult(homePath, session.CurrentStation.position));
}

}  // namespace qth
