// The real terminal: the only code that touches the user's terminal. It sets
// the terminal up and gives it back as it was, decodes the keys it sends, and
// draws the console's screen model on it through terminfo.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace qth {

// The real terminal. Returns nullptr with `error` set when standard input or
// output is not a terminal.
std::unique_ptr<Terminal> MakeTtyTerminal(std::string& error);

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
// Alt with a letter (either case) or a digit; nullopt for any other character.
std::optional<int> AltCharacterScan(int ch);

// Code page 437 and Unicode; characters 0 to 127 are ASCII both ways.
char32_t Cp437ToUnicode(unsigned char ch);
std::optional<unsigned char> UnicodeToCp437(char32_t code);

// The terminal adapter over any descriptor pair and terminal type, so that
// what it sends can be measured. `error` is set when nullptr is returned.
std::unique_ptr<Terminal> MakeTtyTerminalOn(int inputFd, int outputFd, const std::string& term,
                                            std::string& error);

}  // namespace qth
