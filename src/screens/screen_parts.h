// Steps the screens of this folder share; not offered outside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screens.h"
#include "stations.h"

namespace qth {

// Where the screens place their blocks in the work area: a header row, the
// home station in the left half and the DX station in the right.
inline constexpr int HeaderRow = WorkAreaTop;
inline constexpr int FormRow = 11;
inline constexpr int HomeColumn = 1;
inline constexpr int DxColumn = 41;
inline constexpr int LocatorRow = 19;
inline constexpr int ResultLabelRow = 21;
inline constexpr int ResultRow = 22;
// The message row is blanked to the last column but one.
inline constexpr int MessageBlankWidth = ScreenColumns - 1;
// The label in front of every locator, shown or typed: 24 columns.
inline constexpr std::string_view LocatorLabel = "Locator:                ";

// The order of the home station block: the locator screen lists locators
// first, so its home block does too and lines up with the DX block beside it.
enum class HomeBlock { LocatorLast, LocatorFirst };

// Writes the locator label at (row, column) and reads a locator behind it.
void ReadLocatorAt(Session& session, int row, int column);
// The screens take locators of four and six characters only.
bool IsScreenLocatorLength(const EntryFields& fields);

void ShowLatLong(Console& console, const Station& station, FormOrigin origin);
// Offers the stored home station; nullopt when the user asks to enter it anew.
std::optional<PathEnd> StoredHomeOffer(Session& session, HomeBlock order);
void ShowPathResults(Console& console, const PathResult& result);

void ShowHomeStation(Console& console, HomeBlock order, const HomeStation& home);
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

// Blanks the message row and leaves the cursor on the row below it.
inline void ClearMessageRow(Console& console) {
  console.MoveCursor(MessageRow, 1);
  console.WriteLine(RepeatChar(MessageBlankWidth, ' '));
}

// Shows the stored home station with the bell and, on row 22, whether the
// file holds it; puts `prompt` on the status line and waits; true when the
// answer was E or e.
bool AskToEnterAnew(Console& console, HomeBlock order, const HomeStation& home,
                    std::string_view prompt);

}  // namespace qth
