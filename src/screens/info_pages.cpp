/*
 * Shows the program's help as a fixed table of pages, one key press apart. ProgramInfoPages walks
 * the table in order, WritePage prints the lines of one page, and the prompt for the status line
 * comes from a second table under the same index. The walk only goes forward: no key turns back or
 * leaves early. Of the session, only the console is used.
 */
#include <array>
#include <vector>

#include "screens.h"

namespace qth {
namespace {

using Page = std::vector<const char*>;

// Each line is indented by six blanks and has at most 68 characters after
// them, so nothing wraps; an empty line separates paragraphs.
const std::array<Page, 3> Pages = {{
    {
        "      FEATURES:  QTHGRIDS converts geographical co-ordinates to",
        "      Maidenhead locators and locators back to co-ordinates. It also",
        "      calculates the distance and the bearing between two stations.",
        "      The home station co-ordinates are stored in a file for later",
        "      recall, and distances are given for both the short and long path.",
        "",
        "      ENTRY CHECKING:  Every entry is checked character by character as",
        "      it is typed, which makes it impossible to enter data that would",
        "      crash the program or give incorrect calculations.",
        "",
        "      LIMITATIONS:  Latitudes too close to either pole give meaningless",
        "      bearings, so the keyboard entry of latitude is restricted to 89",
        "      degrees 59 minutes. Longitudes are not limited.",
        "",
        "      ACCURACY:  Distances are rounded to the nearest 100 metres and",
        "      usually lie within about half a kilometre of GPS-derived figures.",
    },
    {
        "      MAIDENHEAD LOCATORS:  A four-digit locator identifies a rectangle",
        "      of 2 degrees of longitude by 1 degree of latitude. Each such",
        "      square is divided into 24 x 24 sub-squares of 5 minutes of",
        "      longitude by 2.5 minutes of latitude, identified by the fifth and",
        "      sixth characters of the locator.",
        "",
        "      Calculations from locators carry a built-in margin of error. A",
        "      four-digit square is around 111 km from north to south, and from",
        "      east to west about 222 km at the equator, falling to zero at the",
        "      poles. Four-digit locators are therefore only useful for very",
        "      rough calculations over very long distances.",
        "",
        "      The margin of error of six-digit locators is smaller but still",
        "      significant: at moderate latitudes a six-digit sub-square covers",
        "      around 4.64 x 9.28 km. Fully accurate distances need the exact",
        "      latitude and longitude of both stations in degrees, minutes and",
        "      seconds.",
    },
    {
        "      STORING DEFAULT HOME STATION DATA:  The program creates a data",
        "      file, \"QTHGR30.DAT\", which stores the home station location.",
        "      Menu option 5 stores the co-ordinates; until that is done, the",
        "      station location must be entered by hand each time the program runs.",
        "",
        "      \"QTHGR30.DAT\" must not be edited. A corrupted file can make the",
        "      program fail to load the home station data, or load it wrongly.",
        "      The remedy is to delete the file, run the program again and",
        "      choose menu option 5 to create a new data file.",
        "",
        "      CHANGES IN VERSION 3:    The routine that stores the home station",
        "      data has been corrected, and an oversight in the routine that",
        "      finds the centre point of four-digit locator squares put right.",
        "",
        "      PROBLEMS:   The program is believed to be free of faults, but",
        "      reports of any problems are always welcome.",
        "      73 and good DX from the QTHGRIDS workshop.",
    },
}};

// Runs parallel to Pages: entry n is the prompt shown under page n, and the last one announces the
// return to the menu. The loop that reads it is bounded by Pages.size() and the index is not
// checked, so a page added there needs its prompt here, in the same place.
constexpr std::array<const char*, 3> PagePrompts = {"Press any key for next page",
                                                    "Press any key for next page",
                                                    "Press any key to return to menu"};

// The cursor is placed once and each WriteLine moves it to the next row, so an empty string in the
// table still uses up a row. The longest pages have 17 lines, separators included; a longer one
// must still fit between BetweenBarsTop and WorkAreaBottom.
void WritePage(Console& console, const Page& page) {
  console.MoveCursor(BetweenBarsTop, 1);
  for (const char* line : page) console.WriteLine(line);
}

}  // namespace

// Returns after the last page's key press, leaving the viewport as the pages had it, not as the
// caller set it.
void ProgramInfoPages(Session& session) {
  Console& console = session.console;
  for (std::size_t page = 0; page < Pages.size(); ++page) {
    console.SetViewport(BetweenBarsTop, WorkAreaBottom);
    // Needed on every pass, since lines are written over what is there and a shorter line or page
    // would leave the end of the previous one visible.
    console.ClearViewport();
    // The credit line is shown again after each key press: here for the first two, and after the
    // loop for the third. The first page follows no prompt of this loop, so it skips the call.
    if (page > 0) {
      console.ShowCreditLine();
    }
    WritePage(console, Pages[page]);
    console.ShowStatus(PagePrompts[page]);
    // The key itself is dropped, so that any key moves on, as the prompts say.
    console.WaitKey();
  }
  console.ShowCreditLine();
}

}  // namespace qth
