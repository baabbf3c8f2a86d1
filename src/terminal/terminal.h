// The real terminal: the only code that touches the user's terminal. It sets
// the terminal up and gives it back as it was, decodes the keys it sends, and
// draws the console's screen model on it: through terminfo on Unix, in the
// console's own cells on Windows.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace qth {

// The terminal the program was started in: the tty on Unix, the console on
// Windows. Returns nullptr with `error` set when standard input or output
// is not one.
std::unique_ptr<Terminal> MakeSystemTerminal(std::string& error);

// Terminal families that send some keys differently; taken from TERM.
enum class TermFamily { XtermLike, Rxvt, Linux };
TermFamily TermFamilyOf(std::string_view term);

// An ESC with nothing after it for this long was the Esc key alone.
inline constexpr Millis LoneEscTimeout{50};

struct DecodedKeys {
  std::vector<KeyEvent> keys;
  std::size_t consumed = 0;  // bytes used; the rest is an unfinished key
};
// Decodes the keys that `bytes` holds whole. An unfinished tail is left
// unconsumed, unless the input has been `idle` for LoneEscTimeout: then a
// lone ESC is the Esc key and a sequence cut short is dropped. Unknown
// sequences are consumed and give nothing.
DecodedKeys DecodeKeys(std::string_view bytes, bool idle, TermFamily family);

// The PC keyboard's scan codes. A function key 1 to 12 with its modifiers,
// Alt winning over Ctrl and Ctrl over Shift:
int FunctionKeyScan(int number, bool shift, bool ctrl, bool alt);
// Alt with a letter (either case), a digit or Esc; nullopt for any other
// character.
std::optional<int> AltCharacterScan(int ch);

// Below this size the screen cannot be shown; row 25 is never used while
// the program runs, so 24 rows are enough.
inline constexpr int NeededRows = 24;
inline constexpr int NeededColumns = 80;
bool WindowTooSmall(int rows, int columns);
// The request for a larger window that a window too small shows instead.
ScreenModel TooSmallScreen(int rows, int columns);

// Keys read and not yet handed on. They wait here only while the window is
// too small, when Esc alone goes on, still ending the program.
class HeldKeys {
 public:
  // False when the key was held; true when it had to be dropped for a flood
  // and none had been since the keys were last taken: the bell says so.
  bool Hold(KeyEvent key);
  void TakeInto(std::deque<KeyEvent>& into, bool windowTooSmall);
  bool Ready(bool windowTooSmall) const;

 private:
  std::deque<KeyEvent> keys_;
  bool dropping_ = false;
};

// Code page 437 and Unicode; characters 0 to 127 are ASCII both ways.
char32_t Cp437ToUnicode(unsigned char ch);
std::optional<unsigned char> UnicodeToCp437(char32_t code);

// Unix only: the tty adapter over any descriptor pair and terminal type, so
// that what it sends can be measured. `error` is set when nullptr is
// returned.
std::unique_ptr<Terminal> MakeTtyTerminalOn(int inputFd, int outputFd, const std::string& term,
                                            std::string& error);

}  // namespace qth
