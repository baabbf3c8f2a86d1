// A stand-in terminal for tests: scripted keys in; screen, cursor and beeps
// out; a virtual clock that moves only while the program waits.
#pragma once

#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "console.h"

namespace qth {

struct ScriptExhausted {};
class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;
  // Each character becomes one key.
  void Type(std::string_view characters);
  // One key code, e.g. ExtendedKey(scan::F1) or "\x1b" for a Shift+Esc.
  void Press(KeyCode code);
  void PressEsc();
  // All the characters arrive together at virtual time `when`, or at the
  // next wait after it: a paste, or one repeat of a key held down.
  void TypeAt(Millis when, std::string_view characters);
  void PressAt(Millis when, KeyCode code);

  const ScreenModel& Screen() const { return screen_; }
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  int Beeps() const { return static_cast<int>(beepTimes_.size()); }
  const std::vector<Millis>& BeepTimes() const { return beepTimes_; }
  // Keeps a copy of every screen shown from now on.
  void RecordFrames() { recording_ = true; }
  const std::vector<ScreenModel>& Frames() const { return frames_; }
  std::size_t KeysLeft() const;
  // Runs `hook` each time the program waits with no typed key pending, just
  // before the next scripted key is typed: a test sees the screen as the user
  // would and may script the key that answers it.
  void OnWait(std::function<void()> hook) { onWait_ = std::move(hook); }

  void TakeKeys(std::deque<KeyEvent>& into) override;
  // Types the next scripted key; with none left the clock jumps to the
  // deadline, and with no deadline the script has run out.
  void Wait(std::optional<Millis> deadline) override;
  Millis Now() override { return now_; }
  void Present(const ScreenModel& screen, int cursorRow, int cursorColumn) override;
  void Bell() override { beepTimes_.push_back(now_); }

 private:
  struct Arrival {
    std::vector<KeyEvent> keys;
    Millis due{0};
  };
  std::deque<Arrival> keys_;    // still to be typed
  std::deque<KeyEvent> typed_;  // typed, not yet taken
  ScreenModel screen_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool recording_ = false;
  std::vector<ScreenModel> frames_;
  std::vector<Millis> beepTimes_;
  Millis now_{0};
  std::function<void()> onWait_;
};

}  // namespace qth
