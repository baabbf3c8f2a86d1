// The PC keyboard's scan codes for the keys that every terminal adapter
// reports alike, however its terminal names them.
#include <array>

#include "terminal.h"

namespace qth {

int FunctionKeyScan(int number, bool shift, bool ctrl, bool alt) {
  int low = scan::F1, high = scan::F11;
  if (alt) {
    low = scan::AltF1;
    high = scan::AltF11;
  } else if (ctrl) {
    low = scan::CtrlF1;
    high = scan::CtrlF11;
  } else if (shift) {
    low = scan::ShiftF1;
    high = scan::ShiftF11;
  }
  return number <= 10 ? low + number - 1 : high + number - 11;
}

// The scan codes follow the rows of the keyboard; the digits have codes of
// their own above the extended keys.
std::optional<int> AltCharacterScan(int ch) {
  static constexpr std::array<const char*, 3> Rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr std::array<int, 3> RowStarts = {16, 30, 44};
  if (ch == 27) return 1;  // Alt+Esc, the key's own scan code
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch >= '1' && ch <= '9') return 120 + ch - '1';
  if (ch == '0') return 129;
  for (std::size_t row = 0; row < Rows.size(); ++row)
    for (int i = 0; Rows[row][i] != '\0'; ++i)
      if (Rows[row][i] == ch) return RowStarts[row] + i;
  return std::nullopt;
}

}  // namespace qth
