#include "shell.h"

#include <array>
#include <string>

#include "numbers.h"
#include "screens.h"
#include "storage.h"

namespace qth {

const char* const CreditLine = "QTHGRIDS  -  written for radio amateurs  -  73 and good DX";

namespace {

// This count sizes the label table and the menu box, limits the digits accepted, and marks the
// last option as the information pages. A new option therefore goes before the last one and also
// needs a case in RunOptionScreen.
constexpr int OptionCount = 6;
constexpr std::array<const char*, OptionCount> OptionLabels = {
    "Lat/Long to Locator",       "Locator to Lat/Long",         "Lat/Long to DX and Bearing",
    "Locator to DX and Bearing", "Store Home Station Location", "Program Info",
};
constexpr std::array<const char*, 3> IntroLines = {
    "This program converts latitude and longitude to Maidenhead",
    "locators, and vice versa. It also finds distances and bearings.",
    " Press <6> for further information.",
};
// The sweep pauses after each of its 24 bands long enough for the band to
// be seen, and the whole exit still takes well under a second.
constexpr Millis SweepPause{15};
// Each background opens from the middle of rows 1 to 24 outward, a row up
// and a row down per band.
constexpr int SweepBands = StatusRow / 2;

// The menu box: a bar-coloured block in the work area with a black shadow
// one row down and two columns right; inside it a heading row, one row per
// option (its number, then its label from three columns on) and a footer row.
constexpr int MenuBoxTop = WorkAreaTop;
// Six options make a box of ten rows: a blank one, the heading, the six options, the footer and
// another blank one.
constexpr int MenuBoxBottom = MenuBoxTop + OptionCount + 3;
constexpr int MenuBoxColumn = 24;
constexpr int MenuBoxWidth = 33;
constexpr int ShadowRowOffset = 1;
constexpr int ShadowColumnOffset = 2;
constexpr int MenuHeadingRow = MenuBoxTop + 1;
constexpr int MenuFooterRow = MenuHeadingRow + OptionCount + 1;
constexpr int MenuTextColumn = MenuBoxColumn + 1;
constexpr int OptionLabelColumn = MenuTextColumn + 3;
// The longest label, "Store Home Station Location", fills these 27 columns exactly, so a longer
// one needs a larger width. With its leading blank a label line covers columns 28 to 55, and
// column 56 remains as the right margin of the box.
constexpr int OptionLabelWidth = 27;

[[noreturn]] void ExitSequence(Console& console) {
  // The trap's handler is this same function, so it is disarmed before the pauses, where another
  // Esc could start the sweep over.
  console.DisarmEscTrap();
  for (int background : {Blue, Black}) {
    console.SetColours(White, background);
    for (int band = 1; band <= SweepBands; ++band) {
      // With 12 bands the first covers rows 12 and 13 and the last rows 1 to 24. Each viewport
      // contains the one before it.
      console.SetViewport(SweepBands + 1 - band, SweepBands + band);
      console.ClearViewport();
      console.Pause(SweepPause);
    }
  }
  // Without this the final clear would be confined to the rows of the last band.
  console.ResetViewport();
  console.SetColours(White, Black);
  console.ClearViewport();
  throw ProgramExit{0};
}

void DrawMainMenu(Console& console) {
  console.SetViewport(BetweenBarsTop, WorkAreaBottom);
  console.ClearViewport();
  console.SetColours(TextColour, BackgroundColour);
  for (int i = 0; i < static_cast<int>(IntroLines.size()); ++i) {
    console.MoveCursor(HintRow + i, CentreColumn(IntroLines[i]));
    console.WriteLine(IntroLines[i]);
  }
  const std::string blocks = RepeatChar(MenuBoxWidth, FullBlock);
  // The shadow is painted first and the box over it, so that black remains only along the bottom
  // and right edges. Both are drawn with full blocks, which show the foreground colour; the text
  // that follows needs the bar colour as its background instead.
  console.SetColours(Black, BackgroundColour);
  for (int row = MenuBoxTop + ShadowRowOffset; row <= MenuBoxBottom + ShadowRowOffset; ++row) {
    console.MoveCursor(row, MenuBoxColumn + ShadowColumnOffset);
    console.WriteLine(blocks);
  }
  console.SetColours(BarColour, BackgroundColour);
  for (int row = MenuBoxTop; row <= MenuBoxBottom; ++row) {
    console.MoveCursor(row, MenuBoxColumn);
    console.WriteLine(blocks);
  }
  console.SetColours(BarTextColour, BarColour);
  console.MoveCursor(MenuHeadingRow, MenuTextColumn);
  console.WriteLine(" Select option by number       ");
  console.MoveCursor(MenuFooterRow, MenuTextColumn);
  console.WriteText(" ESC at any time to quit       ");
  for (int i = 1; i <= OptionCount; ++i) {
    console.MoveCursor(MenuHeadingRow + i, MenuTextColumn);
    console.WriteLine(PlainNumberText(static_cast<float>(i)));
  }
  console.SetColours(TextColour, BarColour);
  for (int i = 1; i <= OptionCount; ++i) {
    std::string_view label = OptionLabels[i - 1];
    std::string line = " ";
    line += label;
    line += RepeatChar(OptionLabelWidth - static_cast<int>(label.size()), ' ');
    console.MoveCursor(MenuHeadingRow + i, OptionLabelColumn);
    console.WriteLine(line);
  }
}

float ReadMenuOption(Console& console) {
  for (;;) {
    KeyCode key = console.WaitKey();
    bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
    int value = digit ? key[0] - '0' : 0;
    // A key that is no digit also gives the value 0, so exit is recognised by the key itself. "3"
    // returns 3 and "0" returns 0, while "8" or a letter beeps and the wait goes on.
    if ((value >= 1 && value <= OptionCount) || key == "0") return static_cast<float>(value);
    console.ErrorBeep();
  }
}

// The antenna's outcome goes on the work area's last row, below the
// results; a sentence too long for it takes the results' row too, broken at
// a blank, and a shorter one puts the results back.
constexpr int OutcomeRow = WorkAreaBottom;
constexpr int OutcomeWidth = ScreenColumns - 1;

void ShowTurnOutcome(Console& console, std::string outcome, const std::string& resultsRow) {
  std::string first = resultsRow;
  if (static_cast<int>(outcome.size()) > OutcomeWidth) {
    std::size_t blank = outcome.rfind(' ', OutcomeWidth);
    if (blank == std::string::npos || blank == 0) blank = OutcomeWidth;
    first = outcome.substr(0, blank);
    outcome.erase(0, outcome[blank] == ' ' ? blank + 1 : blank);
  }
  first.resize(OutcomeWidth, ' ');
  outcome.resize(OutcomeWidth, ' ');
  console.MoveCursor(OutcomeRow - 1, 1);
  console.WriteText(first);
  console.MoveCursor(OutcomeRow, 1);
  console.WriteText(outcome);
}

bool IsTurnKey(const KeyCode& key) {
  return key == "T" || key == "t" || key == "L" || key == "l";
}

// T and L turn the antenna, once a bearing is shown and a rotator named,
// and the prompt waits on for the next key.
bool RunAgainPrompt(Session& session) {
  Console& console = session.console;
  const bool antenna = session.TurnAntenna && session.ShownBearing;
  console.ShowStatus(antenna ? RunAgainTurnText : RunAgainText);
  KeyCode key = console.WaitKey();
  if (antenna) {
    const std::string resultsRow = console.Screen().Text(OutcomeRow - 1, 1, OutcomeWidth);
    for (; IsTurnKey(key); key = console.WaitKey()) {
      const bool longPath = key == "L" || key == "l";
      const int bearing = longPath ? (*session.ShownBearing + 180) % 360 : *session.ShownBearing;
      ShowTurnOutcome(console, session.TurnAntenna(bearing, longPath), resultsRow);
    }
  }
  bool again = key == "\r";
  console.ShowCreditLine();
  return again;
}

void RunOptionScreen(Session& session, int option) {
  session.ShownBearing.reset();
  switch (option) {
    case 1:
      LatLongToLocatorScreen(session);
      break;
    case 2:
      LocatorToLatLongScreen(session);
      break;
    case 3:
      LatLongDistanceScreen(session);
      break;
    case 4:
      LocatorDistanceScreen(session);
      break;
    case 5: {
      StoreScreenContext store{session.console,         session.fields, session.CurrentStation,
                               session.ComputedLocator, session.Home,   session.homeFile};
      StoreHomeStationScreen(store);
      break;
    }
  }
}

[[noreturn]] void MainMenuLoop(Session& session) {
  Console& console = session.console;
  for (;;) {
    console.SetColours(BackgroundColour, BackgroundColour);
    console.ClearViewport();
    console.ScreenTitle = MenuTitle;
    console.DrawTitleBar();
    console.ShowCreditLine();
    DrawMainMenu(console);
    session.MenuOption = ReadMenuOption(console);
    int option = static_cast<int>(session.MenuOption);
    if (option == 0) ExitSequence(console);
    console.ScreenTitle = OptionLabels[option - 1];
    console.DrawTitleBar();
    // The information pages go straight back to the menu, without the run-again prompt.
    if (option == OptionCount) {
      ProgramInfoPages(session);
      continue;
    }
    // The screen runs once before the first question, and RETURN repeats the same option under the
    // title already drawn.
    do {
      RunOptionScreen(session, option);
    } while (session.RunAgainPrompt());
  }
}

}  // namespace

int RunProgram(Console& console, const std::filesystem::path& homeFile, AntennaTurn turnAntenna) {
  try {
    console.ArmEscTrap([&console] { ExitSequence(console); });
    console.CreditLine = CreditLine;
    console.StatusText = console.CreditLine;
    Session session{console};
    session.homeFile = homeFile;
    session.TurnAntenna = std::move(turnAntenna);
    session.RunAgainPrompt = [&session] { return RunAgainPrompt(session); };
    LoadHomeStation(session.Home, session.homeFile);
    MainMenuLoop(session);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

}  // namespace qth
