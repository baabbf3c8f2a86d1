// The console: an 80x25 colour text screen held in memory, the keyboard as
// key codes, the error beep, and the fixed layout (title bar, work area, hint
// lines, status line) drawn on it. A Terminal shows the screen and delivers
// the keys; the real one lives in the terminal folder, and the tests use a
// scripted stand-in.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qth {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;

// The fixed layout: the title bar on rows 1 to 3, the area between the bars
// from row 5 holding three hint lines and, from row 9 to 23, the work area of
// the screens with its message row, and the status line on row 24. Row 25 is
// never written.
inline constexpr int TitleBarRows = 3;
inline constexpr int TitleTextRow = 2;
inline constexpr int BetweenBarsTop = 5;
inline constexpr int HintRow = BetweenBarsTop;
inline constexpr int WorkAreaTop = 9;
inline constexpr int WorkAreaBottom = 23;
inline constexpr int MessageRow = 22;
inline constexpr int StatusRow = 24;

// The sixteen colours of a PC text screen.
enum Colour : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  White = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  BrightWhite = 15,
};
inline constexpr int BackgroundColour = Blue;
inline constexpr int TextColour = White;
inline constexpr int BarColour = Brown;
inline constexpr int BarTextColour = Yellow;

inline constexpr char FullBlock = static_cast<char>(219);  // code page 437

struct Cell {
  char ch = ' ';  // a code page 437 character
  std::uint8_t fg = White;
  std::uint8_t bg = Black;
  // Three bytes with nothing between them: compared at once.
  friend bool operator==(const Cell& a, const Cell& b) {
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
  }
};
static_assert(std::has_unique_object_representations_v<Cell>);

class ScreenModel {
 public:
  // Rows and columns count from 1.
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  Cell& At(int row, int column) { return cells_[row - 1][column - 1]; }
  // The characters of `length` cells from (row, column), as they stand.
  std::string Text(int row, int column, int length = ScreenColumns) const;
  friend bool operator==(const ScreenModel&, const ScreenModel&) = default;

 private:
  std::array<std::array<Cell, ScreenColumns>, ScreenRows> cells_{};
};

// A key as the program sees it: one character, or character 0 followed by
// the PC scan code for keys that give no character. Empty: no key.
using KeyCode = std::string;
inline KeyCode ExtendedKey(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}
namespace scan {
inline constexpr int F1 = 59, F10 = 68, F11 = 133, F12 = 134;
inline constexpr int ShiftF1 = 84, ShiftF11 = 135, CtrlF1 = 94, CtrlF11 = 137;
inline constexpr int AltF1 = 104, AltF11 = 139;
inline constexpr int Up = 72, Down = 80, Left = 75, Right = 77;
inline constexpr int Home = 71, End = 79, PageUp = 73, PageDown = 81, Insert = 82, Delete = 83;
inline constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPageDown = 118;
inline constexpr int CtrlHome = 119, CtrlPageUp = 132, CtrlPrintScreen = 114, ShiftTab = 15;
}  // namespace scan

// What a terminal delivers: a key code, or a plain Esc (no Shift, Ctrl or
// Alt), which never reaches PollKey because it ends the program.
struct KeyEvent {
  KeyCode code;
  bool esc = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Leaving the program: thrown by the exit sequence and by the terminal when
// a signal ends the run; main() gives the status to the operating system.
struct ProgramExit {
  int status = 0;
};

using Millis = std::chrono::milliseconds;

// Keys typed ahead of the program that are held for it; more than anyone
// types ahead, so only a flood (a stuck key, a huge paste) meets the bound.
inline constexpr std::size_t TypeAheadLimit = 4096;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Appends every keystroke decoded so far, in the order typed. Never blocks.
  virtual void TakeKeys(std::deque<KeyEvent>& into) = 0;
  // Sleeps until a key may have come or the deadline (on Now's clock) has passed.
  virtual void Wait(std::optional<Millis> deadline) = 0;
  virtual Millis Now() = 0;
  // Makes the screen and the cursor visible as they are now.
  virtual void Present(const ScreenModel& screen, int cursorRow, int cursorColumn) = 0;
  virtual void Bell() = 0;
};

// Text helpers.
std::string RepeatChar(int count, char ch);
// The column at which a text starts when centred; a half goes to the even column.
int CentreColumn(std::string_view text);

class Console {
 public:
  explicit Console(Terminal& terminal);

  void MoveCursor(int row, int column);
  void SetColours(int foreground, int background);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});
  void ClearViewport();
  void SetViewport(int top, int bottom);
  void ResetViewport();
  KeyCode PollKey();
  void ErrorBeep();
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // Keys typed ahead and not yet polled.
  std::size_t KeysHeld() const { return keys_.size(); }

  // Polls until a key comes, sleeping in between.
  KeyCode WaitKey();
  // A pause that lets what was drawn be seen; Esc is still served.
  void Pause(Millis length);

  // The fixed layout and its shared text slots.
  std::string ScreenTitle;
  std::string StatusText;
  std::string CreditLine;  // the normal status text
  std::array<std::string, 3> HintLines;
  void DrawTitleBar();
  void DrawStatusLine();
  // Puts `text` on the status line; ShowCreditLine puts the normal text back.
  void ShowStatus(std::string_view text);
  void ShowCreditLine() { ShowStatus(CreditLine); }
  void ShowHintLines();

  // From arming on, a plain Esc runs `onEsc` at the next step boundary.
  // `onEsc` must not return; the trap is disarmed while it runs.
  void ArmEscTrap(std::function<void()> onEsc);
  void DisarmEscTrap() { trapArmed_ = false; }

  const ScreenModel& Screen() const { return screen_; }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  int ViewportTop() const { return top_; }
  int ViewportBottom() const { return bottom_; }

 private:
  void StepBoundary();
  void TakeKeys();
  void Show();
  void EndLine();
  void PutChar(char ch);
  void QueueBeep();
  void ServeBeeps();

  Terminal& terminal_;
  ScreenModel screen_;
  int row_ = 1, column_ = 1;
  int fg_ = White, bg_ = Black;
  int top_ = 1, bottom_ = 24;
  std::deque<KeyEvent> keys_;
  std::function<void()> onEsc_;
  bool trapArmed_ = false;
  bool escNoted_ = false;
  bool servingEsc_ = false;
  // Beeps never block: one asked for while another sounds waits its turn,
  // unless so many wait already that it would sound long after its cause.
  Millis beepFree_{0};
  std::deque<Millis> beepsDue_;
};

}  // namespace qth
