// The screens behind the menu options, drawn in the work area.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console.h"
#include "entry.h"
#include "geodesy.h"
#include "numbers.h"
#include "storage.h"

namespace qth {

// Turns the antenna to a bearing in whole degrees, the long path's or the
// short path's, and tells the outcome in a sentence: where it turns, or why
// it does not. The program fills it in where a rotator is named; the screens
// know nothing of how.
using AntennaTurn = std::function<std::string(int bearing, bool longPath)>;

// The program-wide records the screens work on, owned by the shell.
struct Session {
  explicit Session(Console& c) : console(c) {}
  Console& console;
  EntryFields fields;
  Station CurrentStation;
  std::string ComputedLocator;
  HomeStation Home;
  std::filesystem::path homeFile = HomeStationFileName;
  float MenuOption = 0;
  // The shell's run-again prompt: true when the answer was RETURN.
  std::function<bool()> RunAgainPrompt;
  // The bearing of the path just shown, in whole degrees; none until a
  // distance screen shows one.
  std::optional<int> ShownBearing;
  // Empty when no rotator is named.
  AntennaTurn TurnAntenna;
};

void LatLongToLocatorScreen(Session& session);
void LocatorToLatLongScreen(Session& session);
void LatLongDistanceScreen(Session& session);
void LocatorDistanceScreen(Session& session);
void ProgramInfoPages(Session& session);

// The screen of menu option 5.
struct StoreScreenContext {
  Console& console;
  EntryFields& fields;
  Station& currentStation;
  std::string& computedLocator;
  HomeStation& home;
  std::filesystem::path file;
};
void StoreHomeStationScreen(StoreScreenContext& context);

}  // namespace qth
