/*
 * Keeps the text screen as a grid of cells and writes to it through a cursor, a colour pair and a
 * viewport of rows. Drawing, polling and pausing all pass through StepBoundary, which first
 * collects keys, then sounds the beeps that are due, then runs the Esc handler if one was noted.
 * Nothing runs in the background, so keys, Esc and beeps are served only when a method is called.
 * The cursor may rest one column past the right edge, and both wrapping and scrolling depend on
 * that.
 */
#include "console.h"

#include <algorithm>
#include <cassert>

namespace qth {
namespace {

// Two ticks of the PC timer, at 18.2 ticks a second.
constexpr Millis BeepLength{110};
// The longest a beep may wait for those before it: three quick bad keys are
// three beeps, and a key held down sounds no longer than it is held.
constexpr Millis LongestBeepWait{500};

// A broken precondition is a programming error: loud in a debug build, and
// in a release build the value is brought into range instead of faulting.
int Bounded(int value, int low, int high) {
  assert(value >= low && value <= high);
  return std::clamp(value, low, high);
}

}  // namespace

std::string ScreenModel::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= ScreenColumns; ++c) text += At(row, c).ch;
  return text;
}

std::string RepeatChar(int count, char ch) {
  return std::string(static_cast<std::size_t>(Bounded(count, 0, std::max(count, 0))), ch);
}

int CentreColumn(std::string_view text) {
  int length = Bounded(static_cast<int>(text.size()), 0, 78);
  // 40 - n/2 with a half going to the even column.
  int twice = 80 - length;
  int column = twice / 2;
  // Length 5 gives 75 / 2 = 37, odd, so 37.5 becomes 38; length 7 gives 36, already even, so 36.5
  // stays 36.
  if (twice % 2 != 0 && column % 2 != 0) ++column;
  return column;
}

Console::Console(Terminal& terminal) : terminal_(terminal) {}

void Console::TakeKeys() {
  std::deque<KeyEvent> fresh;
  terminal_.TakeKeys(fresh);
  for (auto& key : fresh) {
    if (key.esc) {
      // An Esc that arrives while the trap is not armed is dropped, not kept for later.
      escNoted_ = escNoted_ || trapArmed_;
    } else if (keys_.size() < TypeAheadLimit) {
      keys_.push_back(std::move(key));
    } else {
      QueueBeep();
    }
  }
}

void Console::StepBoundary() {
  TakeKeys();
  ServeBeeps();
  if (escNoted_ && trapArmed_ && !servingEsc_) {
    // Set before the call and not cleared afterwards: the handler may draw, which comes back here,
    // and must not start itself again.
    servingEsc_ = true;
    escNoted_ = false;
    onEsc_();
  }
}

void Console::Show() {
  // A pending column 81 is shown as 80, the last real cell.
  terminal_.Present(screen_, row_, std::min(column_, ScreenColumns));
}

void Console::ArmEscTrap(std::function<void()> onEsc) {
  onEsc_ = std::move(onEsc);
  trapArmed_ = true;
  // The trap is already armed here, so an Esc still waiting in the terminal is served at once.
  StepBoundary();
}

void Console::MoveCursor(int row, int column) {
  StepBoundary();
  row_ = Bounded(row, top_, bottom_);
  column_ = Bounded(column, 1, ScreenColumns);
  Show();
}

void Console::SetColours(int foreground, int background) {
  StepBoundary();
  fg_ = Bounded(foreground, 0, 15);
  bg_ = Bounded(background, 0, 7);
}

void Console::EndLine() {
  column_ = 1;
  if (row_ < bottom_) {
    ++row_;
    return;
  }
  // On the bottom row the viewport scrolls instead: rows outside it stay put, and the cursor keeps
  // its row.
  for (int r = top_; r < bottom_; ++r)
    for (int c = 1; c <= ScreenColumns; ++c) screen_.At(r, c) = screen_.At(r + 1, c);
  for (int c = 1; c <= ScreenColumns; ++c)
    screen_.At(bottom_, c) =
        Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
}

void Console::PutChar(char ch) {
  if (ch == '\r') {
    EndLine();
    return;
  }
  if (column_ > ScreenColumns) EndLine();
  screen_.At(row_, column_) =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  ++column_;  // column 81 is the pending column: the move to the next row waits
}

void Console::WriteText(std::string_view text) {
  StepBoundary();
  // Text that does not fit moves whole to the next row: at column 70 there is room for 11, so 12
  // characters start a new line. From column 1 it is left to PutChar to wrap.
  int room = ScreenColumns - column_ + 1;
  if (static_cast<int>(text.size()) > room && column_ != 1) EndLine();
  for (char ch : text) PutChar(ch);
  Show();
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  EndLine();
  Show();
}

void Console::ClearViewport() {
  StepBoundary();
  for (int r = top_; r <= bottom_; ++r)
    for (int c = 1; c <= ScreenColumns; ++c)
      screen_.At(r, c) = Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  row_ = top_;
  column_ = 1;
  Show();
}

void Console::SetViewport(int top, int bottom) {
  StepBoundary();
  top_ = Bounded(top, 1, ScreenRows);
  // Checked against the new top, so top_ must be set first.
  bottom_ = Bounded(bottom, top_, ScreenRows);
  row_ = top_;
  column_ = 1;
  Show();
}

void Console::ResetViewport() {
  SetViewport(1, ScreenRows);
}

KeyCode Console::PollKey() {
  StepBoundary();
  if (keys_.empty()) return {};
  KeyCode key = std::move(keys_.front().code);
  keys_.pop_front();
  return key;
}

KeyCode Console::WaitKey() {
  for (;;) {
    KeyCode key = PollKey();
    if (!key.empty()) return key;
    // Sleeping no longer than the first waiting beep lets PollKey sound it on time.
    terminal_.Wait(beepsDue_.empty() ? std::nullopt : std::optional<Millis>(beepsDue_.front()));
  }
}

void Console::Pause(Millis length) {
  Millis until = terminal_.Now() + length;
  StepBoundary();
  while (terminal_.Now() < until) {
    Millis deadline = beepsDue_.empty() ? until : std::min(until, beepsDue_.front());
    terminal_.Wait(deadline);
    StepBoundary();
  }
}

void Console::ErrorBeep() {
  StepBoundary();
  QueueBeep();
  ServeBeeps();
}

void Console::QueueBeep() {
  Millis now = terminal_.Now();
  // Six requests at time 0 would start at 0, 110, 220, 330, 440 and 550 ms; the last exceeds the
  // wait and is dropped.
  Millis start = std::max(now, beepsDue_.empty() ? beepFree_ : beepsDue_.back() + BeepLength);
  if (start - now <= LongestBeepWait) beepsDue_.push_back(start);
}

void Console::ServeBeeps() {
  Millis now = terminal_.Now();
  while (!beepsDue_.empty() && beepsDue_.front() <= now) {
    terminal_.Bell();
    // Counted from the due time, not from now, so serving late does not delay the beeps that
    // follow.
    beepFree_ = beepsDue_.front() + BeepLength;
    beepsDue_.pop_front();
  }
}

void Console::DrawTitleBar() {
  SetViewport(1, WorkAreaBottom);
  SetColours(BarColour, BackgroundColour);
  ClearViewport();
  // One string of 240 blocks wraps over rows 1 to 3.
  WriteLine(RepeatChar(TitleBarRows * ScreenColumns, FullBlock));
  MoveCursor(TitleTextRow, CentreColumn(ScreenTitle));
  SetColours(BarTextColour, BarColour);
  WriteText(ScreenTitle);
  SetColours(TextColour, BackgroundColour);
  SetViewport(BetweenBarsTop, WorkAreaBottom);
}

void Console::DrawStatusLine() {
  SetViewport(WorkAreaBottom, StatusRow);
  MoveCursor(StatusRow, 1);
  SetColours(BarColour, BackgroundColour);
  // Filling the viewport's last row does not scroll it, because the wrap stays pending until
  // another character comes, and MoveCursor cancels it.
  WriteText(RepeatChar(ScreenColumns, FullBlock));
  SetColours(BarTextColour, BarColour);
  MoveCursor(StatusRow, CentreColumn(StatusText));
  WriteText(StatusText);
  SetColours(TextColour, BackgroundColour);
  SetViewport(BetweenBarsTop, WorkAreaBottom);
}

void Console::ShowStatus(std::string_view text) {
  StatusText = text;
  DrawStatusLine();
}

void Console::ShowHintLines() {
  SetViewport(BetweenBarsTop, WorkAreaBottom);
  ClearViewport();
  for (int i = 0; i < static_cast<int>(HintLines.size()); ++i) {
    MoveCursor(HintRow + i, CentreColumn(HintLines[static_cast<std::size_t>(i)]));
    WriteLine(HintLines[static_cast<std::size_t>(i)]);
  }
}

}  // namespace qth
