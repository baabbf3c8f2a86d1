#include "palette.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>
#include <string_view>

#include "terminal.h"

namespace qth {
namespace {

// PC colours 0 to 7 in ANSI's order, and back: brown is dark yellow.
constexpr std::array<std::uint8_t, 8> AnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int AnsiColours = 8;
constexpr int AnsiWhite = 7;
constexpr char32_t BlockGlyph = 0x2588;

TermColour AnsiColourOf(int pc) {
  return static_cast<TermColour>(AnsiOfPc[pc & 7] + (pc >= AnsiColours ? AnsiColours : 0));
}

// The PC text screen's sixteen colours by value, in the PC's order: brown
// is a dark orange, not a dark yellow, and the bright forms add a third.
constexpr std::array<TermColour, 16> PcColours = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

constexpr int Palette256 = 256;
constexpr int CubeStart = 16, GreyStart = 232;

// An entry of a 256-colour terminal beyond its first sixteen: a cube of six
// levels a primary, then a ramp of 24 greys.
constexpr TermColour Colour256Value(int index) {
  if (index >= GreyStart) {
    auto grey = static_cast<TermColour>(8 + 10 * (index - GreyStart));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::array<TermColour, 6> levels = {0, 95, 135, 175, 215, 255};
  int cube = index - CubeStart;
  return levels[static_cast<std::size_t>(cube / 36)] << 16 |
         levels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
         levels[static_cast<std::size_t>(cube % 6)];
}

constexpr long SquaredDistance(TermColour a, TermColour b) {
  long sum = 0;
  for (int shift : {16, 8, 0}) {
    long step = static_cast<long>((a >> shift) & 0xff) - static_cast<long>((b >> shift) & 0xff);
    sum += step * step;
  }
  return sum;
}

// The entries of the cube and the grey ramp nearest to the PC's colours.
// The first sixteen are not among them: users retune those.
constexpr std::array<TermColour, 16> Nearest256 = [] {
  std::array<TermColour, 16> nearest{};
  for (std::size_t pc = 0; pc < nearest.size(); ++pc) {
    int best = CubeStart;
    for (int index = CubeStart + 1; index < Palette256; ++index)
      if (SquaredDistance(Colour256Value(index), PcColours[pc]) <
          SquaredDistance(Colour256Value(best), PcColours[pc]))
        best = index;
    nearest[pc] = static_cast<TermColour>(best);
  }
  return nearest;
}();

bool IsDirect(TermColour colour) {
  return colour != DefaultColour && (colour & DirectColour) != 0;
}

// Every PC colour has a colour of its own, foreground and background.
bool HasEveryPcColour(const TermCaps& caps) {
  return caps.direct || caps.colours >= 2 * AnsiColours;
}

// A PC colour as the terminal is told it: by value where it takes that,
// else the nearest of 256, else ANSI's.
TermColour TermColourOf(int pc, const TermCaps& caps) {
  if (caps.direct) return DirectColour | PcColours[static_cast<std::size_t>(pc & 15)];
  if (caps.colours >= Palette256) return Nearest256[static_cast<std::size_t>(pc & 15)];
  return AnsiColourOf(pc);
}

// A blank's foreground and weight dropped, since they never show.
TermCell AsSeen(TermCell look) {
  if (IsBlank(look)) {
    look.fg = 0;
    look.attributes = 0;
  }
  return look;
}

// Code page 437's line and shade characters in the VT100 line-drawing set,
// and what stands for each where the terminal has no such set.
struct LineDrawing {
  unsigned char cp437;
  char vt100;
  char fallback;
};
constexpr std::array<LineDrawing, 50> LineCharacters = {{
    {176, 'a', '#'}, {177, 'a', '#'}, {178, 'a', '#'}, {179, 'x', '|'},  {186, 'x', '|'},
    {196, 'q', '-'}, {205, 'q', '-'}, {218, 'l', '+'}, {201, 'l', '+'},  {213, 'l', '+'},
    {214, 'l', '+'}, {191, 'k', '+'}, {187, 'k', '+'}, {183, 'k', '+'},  {184, 'k', '+'},
    {192, 'm', '+'}, {200, 'm', '+'}, {211, 'm', '+'}, {212, 'm', '+'},  {217, 'j', '+'},
    {188, 'j', '+'}, {189, 'j', '+'}, {190, 'j', '+'}, {195, 't', '+'},  {204, 't', '+'},
    {198, 't', '+'}, {199, 't', '+'}, {180, 'u', '+'}, {185, 'u', '+'},  {181, 'u', '+'},
    {182, 'u', '+'}, {194, 'w', '+'}, {203, 'w', '+'}, {209, 'w', '+'},  {210, 'w', '+'},
    {193, 'v', '+'}, {202, 'v', '+'}, {207, 'v', '+'}, {208, 'v', '+'},  {197, 'n', '+'},
    {206, 'n', '+'}, {215, 'n', '+'}, {216, 'n', '+'}, {248, 'f', '\''}, {241, 'g', '#'},
    {254, '~', 'o'}, {249, '~', 'o'}, {250, '~', 'o'}, {242, '>', '>'},  {243, '<', '<'},
}};

bool Encodable(char32_t code) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(code), &state) != static_cast<std::size_t>(-1);
}

// The character a cell of the model shows, before its colours.
TermCell GlyphCellOf(unsigned char ch, const TermCaps& caps) {
  TermCell look;
  if (ch < U' ' || ch == 127) {
    look.glyph = U'?';  // the console writes no control characters
    return look;
  }
  look.glyph = Cp437ToUnicode(ch);
  if (ch < 128 || caps.utf8 || Encodable(look.glyph)) return look;
  auto line = std::find_if(LineCharacters.begin(), LineCharacters.end(),
                           [ch](const LineDrawing& l) { return l.cp437 == ch; });
  if (line == LineCharacters.end()) {
    look.glyph = U'?';
    return look;
  }
  // acsc pairs each VT100 character with the one this terminal takes for it.
  for (std::size_t i = 0; i + 1 < caps.acsc.size(); i += 2)
    if (caps.acsc[i] == line->vt100 && !caps.smacs.empty()) {
      look.glyph = static_cast<unsigned char>(caps.acsc[i + 1]);
      look.attributes = Acs;
      return look;
    }
  look.glyph = static_cast<unsigned char>(line->fallback);
  return look;
}

TermCell MonochromeCellOf(const Cell& cell, const TermCaps& caps) {
  auto ch = static_cast<unsigned char>(cell.ch);
  if (ch != static_cast<unsigned char>(FullBlock)) return GlyphCellOf(ch, caps);
  TermCell look;
  look.attributes = Reverse;
  return look;
}

TermCell BlockCellOf(int colour, const TermCaps& caps) {
  TermCell look;
  if (colour < AnsiColours || HasEveryPcColour(caps)) {
    look.bg = TermColourOf(colour, caps);
    return look;
  }
  // A bright colour where backgrounds are dark: the glyph in the bright
  // colour on its dark twin, so that a gap the font leaves hardly shows.
  look.bg = AnsiColourOf(colour & 7);
  if (caps.utf8) {
    look.glyph = BlockGlyph;
    look.fg = look.bg;
    look.attributes = Bold;
  }
  return look;
}

}  // namespace

void FollowColourWishes(TermCaps& caps, const char* colourTerm, const char* noColour) {
  if (noColour != nullptr) {
    caps.colours = 0;
    caps.direct = false;
    return;
  }
  std::string_view wish = colourTerm ? colourTerm : "";
  if (wish == "truecolor" || wish == "24bit") caps.direct = true;
  // Colours by value extend ANSI's colour sequences: a terminal without
  // those takes none.
  if (caps.colours < AnsiColours || caps.setaf.empty()) caps.direct = false;
}

TermCell TermCellAsWritten(const Cell& cell, const TermCaps& caps) {
  if (!ShowsColours(caps)) return MonochromeCellOf(cell, caps);
  int fg = cell.fg & 15, bg = cell.bg & 7;
  if (static_cast<unsigned char>(cell.ch) == static_cast<unsigned char>(FullBlock))
    return BlockCellOf(fg, caps);
  TermCell look = GlyphCellOf(static_cast<unsigned char>(cell.ch), caps);
  look.bg = TermColourOf(bg, caps);
  if (fg == Black && bg == Black) look.glyph = U' ';  // black on black shows nothing
  if (HasEveryPcColour(caps)) {
    look.fg = TermColourOf(fg, caps);
    return look;
  }
  // Eight colours: a bright foreground comes as bold, and dark grey on
  // black as white dimmed, since bold black on black may not show at all.
  // Where the terminal cannot dim, the white stays plain.
  look.fg = AnsiColourOf(fg & 7);
  if (fg >= AnsiColours) look.attributes |= Bold;
  if (fg == DarkGrey && bg == Black) {
    look.fg = AnsiWhite;
    look.attributes &= Acs;
    if (!caps.dim.empty()) look.attributes |= Dim;
  }
  return look;
}

TermCell TermCellOf(const Cell& cell, const TermCaps& caps) {
  return AsSeen(TermCellAsWritten(cell, caps));
}

std::string GlyphBytes(const TermCell& look, const TermCaps& caps) {
  std::string bytes;
  AppendGlyphBytes(bytes, look, caps);
  return bytes;
}

void AppendGlyphBytes(std::string& out, const TermCell& look, const TermCaps& caps) {
  char32_t code = look.glyph;
  if (code < 128) {
    out += static_cast<char>(code);
    return;
  }
  if (caps.utf8) {
    if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
    } else {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    }
    out += static_cast<char>(0x80 | (code & 0x3f));
    return;
  }
  char multibyte[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t length = std::wcrtomb(multibyte, static_cast<wchar_t>(code), &state);
  if (length == static_cast<std::size_t>(-1))
    out += '?';
  else
    out.append(multibyte, length);
}

std::string ColourSequence(const TermCaps& caps, bool foreground, TermColour colour) {
  // By value in the form every terminal that takes it knows: terminfo's own
  // strings for it differ, and some send the lowest values as ANSI numbers.
  if (IsDirect(colour)) {
    std::string text = foreground ? "\x1b[38;2" : "\x1b[48;2";
    for (int shift : {16, 8, 0}) {
      text += ';';
      text += std::to_string((colour >> shift) & 0xff);
    }
    return text + 'm';
  }
  const std::string& ansi = foreground ? caps.setaf : caps.setab;
  if (!ansi.empty()) return ExpandCap(ansi, static_cast<int>(colour));
  // setf and setb count in the PC's order, which the same swap gives back.
  return ExpandCap(foreground ? caps.setf : caps.setb,
                   static_cast<int>(AnsiColourOf(static_cast<int>(colour))));
}

}  // namespace qth
