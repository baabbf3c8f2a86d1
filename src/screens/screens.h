// The screens behind menu options 1 to 4 and 6, drawn in the work area.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console.h"
#include "entry.h"
#include "geodesy.h"
#include "storage.h"

namespace qth {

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
};

void LatLongToLocatorScreen(Session& session);
void LocatorToLatLongScreen(Session& session);
void LatLongDistanceScreen(Session& session);
void LocatorDistanceScreen(Session& session);
void ProgramInfoPages(Session& session);

// Shared by the two distance screens.
void ShowLatLong(Console& console, const Station& station, FormOrigin origin);
struct StoredHome {
  Position position;
  std::string locator;
};
// Offers the stored home station; nullopt when the user asks to enter it anew.
std::optional<StoredHome> StoredHomeOffer(Session& session);
void ShowPathResults(Console& console, const PathResult& result);
// A value through a number mask such as "#####.#".
std::string MaskedNumber(float value, int digitPositions);

}  // namespace qth
