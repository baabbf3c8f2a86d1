/*
 * Draws the labelled lines of a station block and asks whether the stored home station is to be
 * used. WriteAt places a label, and the value then follows from where the cursor was left.
 * ShowHomeStation stacks a locator line and two angle blocks from the same writers that the other
 * screens call, so a change to their spacing shows there too.
 */
#include "screen_parts.h"

namespace qth {
namespace {

// "Degrees", "Minutes" and "Seconds" stand this far right of the heading.
constexpr int PartLabelOffset = 11;

// After a store the disc refused, the station in use is not the one the file
// holds, and the offer must not say it is.
constexpr std::string_view OnDiscText =
    "The above default station co-ordinates are already stored on disc.";
constexpr std::string_view MemoryOnlyText =
    "The above default station co-ordinates are held in memory only, not on disc.";

// Without endLine the cursor stays behind the text, so the caller's next write continues on the
// same row.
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

// Takes four rows, the heading sharing the first with the degrees: from row 5, degrees are on 5,
// minutes on 6, seconds on 7 and the letter on 8. "Longitude:" has 10 characters, so an offset of
// 11 leaves one blank after it.
void WriteAngleLines(Console& console, int row, int column, const AngleLines& angle) {
  WriteAt(console, row, column, angle.heading, false);
  const std::pair<const char*, const std::string&> numbers[] = {{"Degrees     ", angle.degrees},
                                                                {"Minutes     ", angle.minutes},
                                                                {"Seconds     ", angle.seconds}};
  for (const auto& [label, number] : numbers) {
    WriteAt(console, row++, column + PartLabelOffset, label, false);
    console.WriteLine(number);
  }
  WriteAt(console, row, column, angle.letterLabel, false);
  console.WriteLine(angle.letter);
}

// Every key but E, in either case, keeps the station. Message and prompt stay on screen for the
// caller to remove, as StoredHomeOffer does.
bool AskToEnterAnew(Console& console, HomeBlock order, const HomeStation& home,
                    std::string_view prompt) {
  ShowHomeStation(console, order, home);
  console.ErrorBeep();
  WriteAt(console, MessageRow, HomeColumn, home.OnDisc ? OnDiscText : MemoryOnlyText, true);
  console.ShowStatus(prompt);
  KeyCode key = console.WaitKey();
  return key == "E" || key == "e";
}

void ShowHomeStation(Console& console, HomeBlock order, const HomeStation& home) {
  console.SetViewport(WorkAreaTop, WorkAreaBottom);
  console.ClearViewport();
  WriteAt(console, HeaderRow, HomeColumn, "HOME STATION", true);
  const bool locatorFirst = order == HomeBlock::LocatorFirst;
  // Either order fills nine rows. Locator first: locator on FormRow, latitude from +1, longitude
  // from +5. Locator last: latitude from FormRow, longitude from +4, locator on +8.
  const int base = locatorFirst ? FormRow + 1 : FormRow;
  if (locatorFirst) WriteLocatorLine(console, FormRow, HomeColumn, home.Locator);
  WriteAngleLines(
      console, base, HomeColumn,
      {"Latitude:", PlainNumberText(home.LatDegrees), PlainNumberText(home.LatMinutes),
       PlainNumberText(home.LatSeconds), "North or South          ", home.LatHemisphere});
  WriteAngleLines(
      console, base + 4, HomeColumn,
      {"Longitude:", PlainNumberText(home.LonDegrees), PlainNumberText(home.LonMinutes),
       PlainNumberText(home.LonSeconds), "East or West            ", home.LonHemisphere});
  if (!locatorFirst) WriteLocatorLine(console, base + 8, HomeColumn, home.Locator);
}

}  // namespace qth
