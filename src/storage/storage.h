// The home station: the record, the file "QTHGR30.DAT" that keeps it between
// runs, its display, and the screen that stores a new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "console.h"
#include "entry.h"
#include "geodesy.h"

namespace qth {

inline constexpr const char* HomeStationFileName = "QTHGR30.DAT";

struct HomeStation {
  bool Known = false;
  float LatDegrees = 0, LatMinutes = 0, LatSeconds = 0;
  std::string LatHemisphere = "N";
  float LonDegrees = 0, LonMinutes = 0, LonSeconds = 0;
  std::string LonHemisphere = "E";
  std::string Locator;
};

// Creates the file empty when absent and reads it. A file that cannot be
// made or read leaves no home station known.
void LoadHomeStation(HomeStation& home, const std::filesystem::path& file);
// Replaces the file as a whole; false when it could not be written, the old
// file then being left as it was.
bool SaveHomeStationFile(const HomeStation& home, const std::filesystem::path& file);
// The file's bytes for a record, and a record from bytes (false: unusable).
std::string HomeStationFileText(const HomeStation& home);
bool ReadHomeStationText(std::string_view bytes, HomeStation& home);

Position HomeStationPosition(const HomeStation& home);
void ShowHomeStation(Console& console, float menuOption, const HomeStation& home);
// "Locator:" and its sixteen blanks at (row, column), the locator in the
// 24 columns after, and the line ended.
void WriteLocatorLine(Console& console, int row, int column, std::string_view locator);

// One angle of a latitude/longitude block: its heading at (row, column), its
// three numbers (already as text) behind their labels from column + 11, and
// its hemisphere line below them.
struct AngleLines {
  const char* heading;
  std::string degrees, minutes, seconds;
  const char* letterLabel;
  std::string_view letter;
};
void WriteAngleLines(Console& console, int row, int column, const AngleLines& angle);

// Shows the stored home station with the bell and the row 22 message, puts
// `prompt` on the status line and waits; true when the answer was E or e.
bool AskToEnterAnew(Console& console, float menuOption, const HomeStation& home,
                    std::string_view prompt);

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
