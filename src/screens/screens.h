// The screens behind menu options 1 to 4 and 6, drawn in the work area.
#pragma once

#include <filesystem>
#include <functional>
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

}  // namespace qth
