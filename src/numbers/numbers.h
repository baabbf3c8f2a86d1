// How the program writes numbers: the plain format of the screens and the
// home station file, and the fixed masks of the distance results; and how a
// message shows a text it was given. Pure text: nothing here draws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qth {

// How numbers are read, computed and printed. The shortcuts (std::from_chars,
// the double-precision path with its error bound, the masks' short rounding)
// give the same digits as the reference routines (strtof as the entry form
// reads, the path in extended precision throughout, the exact decimal
// expansion); the reference routines alone are the yardstick the shortcuts
// are measured against.
enum class Arithmetic { Shortcuts, Reference };

// The plain number format: a sign position ('-' or a blank), the digits to
// single (7) or double (16) precision, and one blank after them.
std::string PlainNumberText(float value);
std::string PlainNumberText(double value);
// The same through the value's exact decimal expansion alone, the general
// routine; PlainNumberText writes a whole number of sixteenths (every
// position and degree-minute-second part) from the integer instead, and the
// two are held against each other.
std::string PlainNumberTextByExpansion(float value);
std::string PlainNumberTextByExpansion(double value);

// A value through a mask such as "#####.#": `digitPositions` places before
// the point, one after it, rounded half up and right-aligned. A value too
// wide for its mask is still shown whole, flagged by a leading "%".
std::string MaskedNumber(float value, int digitPositions);
// The same through the value's exact decimal expansion alone, the general
// routine that MaskedNumber takes beyond its short route; the two are held
// against each other.
std::string MaskedNumberByExpansion(float value, int digitPositions);
// A number's text without the blanks that pad it on either side.
std::string_view WithoutBlanks(std::string_view text);
// MaskedNumber without the blanks around it, appended to `text`; the values
// the mask holds go straight in, with nothing built on the way.
void AppendMaskedNumber(float value, int digitPositions, std::string& text);
// The same written at `out`, which has room for MostShortMaskedLength
// characters, where the short route gives it (a value below 2^24 whose
// digits the mask holds): the end of what was written. Null for every other
// value, which AppendMaskedNumber then writes (what was written at `out`
// then is of no use).
inline constexpr std::size_t MostShortMaskedLength = 11;
char* PutMaskedNumber(float value, int digitPositions, char* out);

// A text from outside (an argument, an environment variable) as a message
// shows it: in double quotes, a quote or backslash escaped, every byte
// outside printable ASCII as \xNN so that none reaches the terminal as a
// control, and cut after `mostShown` characters with "...".
std::string QuotedText(std::string_view text, std::size_t mostShown);

}  // namespace qth
