// How a cell of the screen model looks on a given terminal: its colours
// (by value, from 256, 16 or 8, or none at all) and its glyph (UTF-8, the
// locale's own characters or the line-drawing set), and how those are
// spelt in the bytes the terminal takes. Nothing here touches a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "console.h"
#include "term_caps.h"

namespace qth {

// What the user's environment adds: `noColour` (NO_COLOR's value, set to
// anything or null) asks for no colour at all, and `colourTerm` (COLORTERM's)
// of truecolor or 24bit says that a terminal with colours takes them by
// value.
void FollowColourWishes(TermCaps& caps, const char* colourTerm, const char* noColour);

// A colour as the terminal is told it: by its own number, 0 to 7 as ANSI
// orders them, 8 to 15 their bright forms and from 16 the 256-colour cube
// and grey ramp; or by value, DirectColour with the red, green and blue
// below it. DefaultColour is the terminal's own.
using TermColour = std::uint32_t;
inline constexpr TermColour DirectColour = 0x1000000;
inline constexpr TermColour DefaultColour = 0xffffffff;
// Acs: the glyph is a character of the terminal's line-drawing set.
enum TermAttribute : std::uint8_t { Bold = 1, Dim = 2, Reverse = 4, Acs = 8 };

// One cell as the terminal shows it.
struct TermCell {
  char32_t glyph = U' ';  // Unicode; with Acs a character of the line-drawing set
  TermColour fg = DefaultColour, bg = DefaultColour;
  std::uint8_t attributes = 0;
  // Filled, so that two cells compare as their bytes, which is quick.
  std::uint8_t unused[3] = {};
  friend bool operator==(const TermCell& a, const TermCell& b) {
    return std::memcmp(&a, &b, sizeof(TermCell)) == 0;
  }
};
static_assert(std::has_unique_object_representations_v<TermCell>);

// How this terminal shows a cell of the model, with what a person cannot
// see left out: a blank has no foreground colour and no weight, so two
// blanks that look the same compare equal. A block is a blank on the
// block's colour, so that no font can leave a gap; where that colour cannot
// be a background, the glyph on the nearest colour that can.
TermCell TermCellOf(const Cell& cell, const TermCaps& caps);
// The same with a blank's foreground and weight kept: the pen that writes
// the cell, for a key that will be echoed on it.
TermCell TermCellAsWritten(const Cell& cell, const TermCaps& caps);

// A blank shows only its background.
inline bool IsBlank(const TermCell& cell) {
  return cell.glyph == U' ' && (cell.attributes & Reverse) == 0;
}
// The terminal takes colour sequences at all.
inline bool ShowsColours(const TermCaps& caps) {
  return caps.colours >= 8;
}
// The glyph in the bytes the terminal takes, and how many bytes those are.
std::string GlyphBytes(const TermCell& cell, const TermCaps& caps);
void AppendGlyphBytes(std::string& out, const TermCell& cell, const TermCaps& caps);
inline std::size_t GlyphByteCount(const TermCell& cell, const TermCaps& caps) {
  if (cell.glyph < 128) return 1;
  if (caps.utf8) return cell.glyph < 0x800 ? 2 : 3;
  return GlyphBytes(cell, caps).size();
}
// The sequence that sets the foreground or background colour.
std::string ColourSequence(const TermCaps& caps, bool foreground, TermColour colour);

}  // namespace qth
