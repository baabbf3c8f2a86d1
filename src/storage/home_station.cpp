#include "storage.h"

namespace qth {
namespace {

constexpr std::string_view LocatorLabel = "Locator:                ";

ArcSeconds AngleOf(float degrees, float minutes, float seconds) {
  // Widened before scaling, so a typed 0.1 degree keeps the single-precision
  // error of its part instead of gaining a second rounding.
  long double total = (60.0L * minutes + seconds) + 3600.0L * degrees;
  return static_cast<ArcSeconds>(total);
}

void WriteAt(Console& console, int row, int column, std::string_view text, bool endLine) {
  console.MoveCursor(row, column);
  if (endLine) {
    console.WriteLine(text);
  } else {
    console.WriteText(text);
  }
}

void WriteNumberLine(Console& console, int row, std::string_view label, float value) {
  WriteAt(console, row, 12, std::string(label) + PlainNumberText(value), true);
}

void WriteAngleBlock(Console& console, int row, std::string_view heading, float degrees,
                     float minutes, float seconds, std::string_view question,
                     std::string_view hemisphere) {
  WriteAt(console, row, 1, heading, false);
  WriteNumberLine(console, row, "Degrees     ", degrees);
  WriteNumberLine(console, row + 1, "Minutes     ", minutes);
  WriteNumberLine(console, row + 2, "Seconds     ", seconds);
  WriteAt(console, row + 3, 1, std::string(question) + std::string(hemisphere), true);
}

}  // namespace

void WriteLocatorLine(Console& console, int row, int column, std::string_view locator) {
  WriteAt(console, row, column, LocatorLabel, false);
  console.WriteLine(locator);
}

Position HomeStationPosition(const HomeStation& home) {
  Position position{AngleOf(home.LatDegrees, home.LatMinutes, home.LatSeconds),
                    AngleOf(home.LonDegrees, home.LonMinutes, home.LonSeconds)};
  if (home.LatHemisphere == "S") position.lat = -position.lat;
  if (home.LonHemisphere == "W") position.lon = -position.lon;
  return position;
}

void ShowHomeStation(Console& console, float menuOption, const HomeStation& home) {
  console.SetViewport(9, 23);
  console.ClearViewport();
  WriteAt(console, 9, 1, "HOME STATION", true);
  // The locator screen lists locators first, so its home block does too and
  // lines up with the DX block beside it.
  const bool locatorFirst = menuOption == 4;
  const int base = locatorFirst ? 12 : 11;
  if (locatorFirst) WriteLocatorLine(console, 11, 1, home.Locator);
  WriteAngleBlock(console, base, "Latitude:", home.LatDegrees, home.LatMinutes, home.LatSeconds,
                  "North or South          ", home.LatHemisphere);
  WriteAngleBlock(console, base + 4, "Longitude:", home.LonDegrees, home.LonMinutes,
                  home.LonSeconds, "East or West            ", home.LonHemisphere);
  if (!locatorFirst) WriteLocatorLine(console, base + 8, 1, home.Locator);
}

}  // namespace qth
