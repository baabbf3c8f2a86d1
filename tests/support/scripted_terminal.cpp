#include "scripted_terminal.h"

#include <algorithm>
#include <numeric>

namespace qth {

void ScriptedTerminal::Type(std::string_view characters) {
  for (char ch : characters) keys_.push_back({{KeyEvent{KeyCode(1, ch)}}});
}

void ScriptedTerminal::Press(KeyCode code) {
  keys_.push_back({{KeyEvent{std::move(code)}}});
}

void ScriptedTerminal::PressEsc() {
  keys_.push_back({{KeyEvent{{}, true}}});
}

void ScriptedTerminal::TypeAt(Millis when, std::string_view characters) {
  Arrival arrival{{}, when};
  for (char ch : characters) arrival.keys.push_back(KeyEvent{KeyCode(1, ch)});
  keys_.push_back(std::move(arrival));
}

void ScriptedTerminal::PressAt(Millis when, KeyCode code) {
  keys_.push_back({{KeyEvent{std::move(code)}}, when});
}

std::size_t ScriptedTerminal::KeysLeft() const {
  return std::accumulate(keys_.begin(), keys_.end(), std::size_t{0},
                         [](std::size_t n, const Arrival& a) { return n + a.keys.size(); });
}

void ScriptedTerminal::TakeKeys(std::deque<KeyEvent>& into) {
  for (auto& key : typed_) into.push_back(std::move(key));
  typed_.clear();
}

// The user types the next key only once the program waits for one, as a
// person answers what the screen shows; keys due later make the clock run
// on to them, or to the deadline if it comes first.
void ScriptedTerminal::Wait(std::optional<Millis> deadline) {
  if (!typed_.empty()) return;
  if (onWait_) onWait_();
  if (keys_.empty() && !deadline) throw ScriptExhausted{};
  if (keys_.empty() || (deadline && *deadline < keys_.front().due)) {
    now_ = std::max(now_, *deadline);
    return;
  }
  Arrival& next = keys_.front();
  now_ = std::max(now_, next.due);
  for (auto& key : next.keys) typed_.push_back(std::move(key));
  keys_.pop_front();
}

void ScriptedTerminal::Present(const ScreenModel& screen, int cursorRow, int cursorColumn) {
  screen_ = screen;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  if (recording_) frames_.push_back(screen);
}

}  // namespace qth
