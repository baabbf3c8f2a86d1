#include "scripted_terminal.h"

namespace qth {

void ScriptedTerminal::Type(std::string_view characters) {
  for (char ch : characters) keys_.push_back(KeyEvent{KeyCode(1, ch)});
}

void ScriptedTerminal::Press(KeyCode code) {
  keys_.push_back(KeyEvent{std::move(code)});
}

void ScriptedTerminal::PressEsc() {
  keys_.push_back(KeyEvent{{}, true});
}

void ScriptedTerminal::TakeKeys(std::deque<KeyEvent>& into) {
  for (auto& key : typed_) into.push_back(std::move(key));
  typed_.clear();
}

// The user types the next key only once the program waits for one, as a
// person answers what the screen shows.
void ScriptedTerminal::Wait(std::optional<Millis> deadline) {
  if (!typed_.empty()) return;
  if (onWait_) onWait_();
  if (!keys_.empty()) {
    typed_.push_back(std::move(keys_.front()));
    keys_.pop_front();
    return;
  }
  if (!deadline) throw ScriptExhausted{};
  if (*deadline > now_) now_ = *deadline;
}

void ScriptedTerminal::Present(const ScreenModel& screen, int cursorRow, int cursorColumn) {
  screen_ = screen;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  if (recording_) frames_.push_back(screen);
}

}  // namespace qth
