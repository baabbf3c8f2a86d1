// What both adapters do alike between the keys they read and the program:
// the keys held while the window is too small to show the screen, and the
// request for a larger window.
#include <algorithm>
#include <string_view>

#include "terminal.h"

namespace qth {
namespace {

constexpr std::string_view TooSmallMessage =
    "Please make this window at least 80 columns by 24 rows.";

bool IsEsc(const KeyEvent& key) {
  return key.esc;
}

}  // namespace

bool WindowTooSmall(int rows, int columns) {
  return rows < NeededRows || columns < NeededColumns;
}

// White on black, wrapped at the window's width as far as it goes.
ScreenModel TooSmallScreen(int rows, int columns) {
  ScreenModel message;
  int width = std::clamp(columns, 1, ScreenColumns);
  for (std::size_t i = 0; i < TooSmallMessage.size(); ++i) {
    int row = 1 + static_cast<int>(i) / width;
    if (row > std::min(rows, ScreenRows)) break;
    message.At(row, 1 + static_cast<int>(i) % width).ch = TooSmallMessage[i];
  }
  return message;
}

// Past the bound a flood is dropped, but an Esc still finds room.
bool HeldKeys::Hold(KeyEvent key) {
  if (keys_.size() < TypeAheadLimit || (key.esc && keys_.size() == TypeAheadLimit)) {
    keys_.push_back(std::move(key));
    return false;
  }
  bool first = !dropping_;
  dropping_ = true;
  return first;
}

void HeldKeys::TakeInto(std::deque<KeyEvent>& into, bool windowTooSmall) {
  if (!windowTooSmall) {
    for (auto& key : keys_) into.push_back(std::move(key));
    keys_.clear();
    dropping_ = false;
    return;
  }
  auto esc = std::find_if(keys_.begin(), keys_.end(), IsEsc);
  if (esc == keys_.end()) return;
  into.push_back(*esc);
  keys_.erase(esc);
}

bool HeldKeys::Ready(bool windowTooSmall) const {
  if (!windowTooSmall) return !keys_.empty();
  return std::any_of(keys_.begin(), keys_.end(), IsEsc);
}

}  // namespace qth
