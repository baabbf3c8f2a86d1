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

}  // namespace

void WriteLocatorLine(Console& console, int row, int column, std::string_view locator) {
  WriteAt(console, row, column, LocatorLabel, false);
  console.WriteLine(locator);
}

void WriteAngleLines(Console& console, int row, int column, const AngleLines& angle) {
  WriteAt(console, row, column, angle.heading, false);
  const std::pair<const char*, const std::string&> numbers[] = {{"Degrees     ", angle.degrees},
                                                                {"Minutes     ", angle.minutes},
                                                                {"Seconds     ", angle.seconds}};
  for (const auto& [label, number] : numbers) {
    WriteAt(console, row++, column + 11, label, false);
    console.WriteLine(number);
  }
  WriteAt(console, row, column, angle.letterLabel, false);
  console.WriteLine(angle.letter);
}

bool AskToEnterAnew(Console& console, float menuOption, const HomeStation& home,
                    std::string_view prompt) {
  ShowHomeStation(console, menuOption, home);
  console.ErrorBeep();
  WriteAt(console, 22, 1, "The above default station co-ordinates are already stored on disc.",
          true);
  console.StatusText = prompt;
  console.DrawStatusLine();
  KeyCode key = console.WaitKey();
  return key == "E" || key == "e";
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
  WriteAngleLines(
      console, base, 1,
      {"Latitude:", PlainNumberText(home.LatDegrees), PlainNumberText(home.LatMinutes),
       PlainNumberText(home.LatSeconds), "North or South          ", home.LatHemisphere});
  WriteAngleLines(
      console, base + 4, 1,
      {"Longitude:", PlainNumberText(home.LonDegrees), PlainNumberText(home.LonMinutes),
       PlainNumberText(home.LonSeconds), "East or West            ", home.LonHemisphere});
  if (!locatorFirst) WriteLocatorLine(console, base + 8, 1, home.Locator);
}

}  // namespace qth
