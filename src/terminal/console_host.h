// The Windows console as it is, a grid of cells with colour attributes and a
// stream of key records, with nothing of Windows in it: which key code a key
// record gives, which cell of the console shows a cell of the screen model,
// what to write to show a screen, and what a window too small shows. The
// Windows adapter hands this what the console reports and writes what it
// gets back; the tests hand it recorded events on any system.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console.h"
#include "terminal.h"

namespace qth {

// A key as the console reports it, field for field.
struct ConsoleKeyRecord {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // a UTF-16 unit; 0 when the key gives none
  std::uint32_t controlKeys = 0;
};

// The console's bits for the state of the modifier keys.
namespace control_key {
inline constexpr std::uint32_t RightAlt = 0x01, LeftAlt = 0x02, RightCtrl = 0x04, LeftCtrl = 0x08,
                               Shift = 0x10, NumLock = 0x20, ScrollLock = 0x40, CapsLock = 0x80,
                               Enhanced = 0x100;
}

// The key code a key record gives, the same as the Unix adapter gives for
// the same key; nullopt for a record that is no key of ours (a release, a
// modifier alone, a key the PC keyboard has no code for).
std::optional<KeyEvent> TranslateConsoleKey(const ConsoleKeyRecord& record);

// A cell as the console holds it: a UTF-16 character and an attribute, the
// foreground in the low four bits and the background in the next four.
struct ConsoleCell {
  char16_t ch = u' ';
  std::uint16_t attributes = 0;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// How the console shows a cell of the model. A block is a blank on the
// block's colour, so that no font can leave a gap; a black blank is
// attribute 0 whatever its foreground.
ConsoleCell ConsoleCellOf(const Cell& cell);

// Cells to write on one row of the window, from a column on; both count
// from 0, as the console counts them.
struct CellRun {
  int row = 0, column = 0;
  std::vector<ConsoleCell> cells;
};

// The window as the program sees it: what it shows, the keys held while it
// is too small, and where the cursor belongs.
class ConsoleWindow {
 public:
  ConsoleWindow(int rows, int columns);

  // A key record as read. Returns true when a key had to be dropped for a
  // flood and none had been since the keys were last taken: the bell says so.
  bool Key(const ConsoleKeyRecord& record);
  // Hands on the held keys; while the window is too small, only an Esc.
  void TakeKeys(std::deque<KeyEvent>& into);
  bool KeysReady() const;

  // The window's size as the console reports it now. Returns true when it
  // changed: the window is to be cleared to black then, and Redraw draws
  // the screen on it whole.
  bool Resize(int rows, int columns);
  // What makes the window show `screen`, or the request for a larger window.
  std::vector<CellRun> Present(const ScreenModel& screen, int cursorRow, int cursorColumn);
  std::vector<CellRun> Redraw();
  // Where the cursor stands while the program waits, counted from 0.
  int CursorRow() const;
  int CursorColumn() const;

  bool TooSmall() const { return WindowTooSmall(rows_, columns_); }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  std::vector<CellRun> Draw(const ScreenModel& screen);
  std::vector<CellRun> ShowTooSmall();
  // The part of the window that the screen covers.
  int DrawnRows() const { return std::min(rows_, ScreenRows); }
  int DrawnColumns() const { return std::min(columns_, ScreenColumns); }

  int rows_, columns_;
  std::vector<std::optional<ConsoleCell>> shown_;  // the screen's part; nullopt: not known
  ScreenModel model_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool showingMessage_ = false;
  HeldKeys keys_;
};

}  // namespace qth
