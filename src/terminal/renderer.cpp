#include "renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string_view>
#include <utility>

#include "terminal.h"

namespace qth {
namespace {

using Canvas = Renderer::Canvas;

// PC colours 0 to 7 in ANSI's order, and back: brown is dark yellow.
constexpr std::array<std::uint8_t, 8> AnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int Colours = 8;
constexpr int AnsiWhite = 7;
// Never shown by any terminal: a cell whose content is not known.
constexpr char32_t UnknownGlyph = 0xffffffff;
constexpr char32_t BlockGlyph = 0x2588;

TermColour Ansi(int pc) {
  return static_cast<TermColour>(AnsiOfPc[pc & 7] + (pc >= Colours ? Colours : 0));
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
constexpr TermColour Entry256(int index) {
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

constexpr long Distance(TermColour a, TermColour b) {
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
      if (Distance(Entry256(index), PcColours[pc]) < Distance(Entry256(best), PcColours[pc]))
        best = index;
    nearest[pc] = static_cast<TermColour>(best);
  }
  return nearest;
}();

bool IsDirect(TermColour colour) {
  return colour != DefaultColour && (colour & DirectColour) != 0;
}

// Every PC colour has a colour of its own, foreground and background.
bool FullPalette(const TermCaps& caps) {
  return caps.direct || caps.colours >= 2 * Colours;
}

// A PC colour as the terminal is told it: by value where it takes that,
// else the nearest of 256, else ANSI's.
TermColour Shade(int pc, const TermCaps& caps) {
  if (caps.direct) return DirectColour | PcColours[static_cast<std::size_t>(pc & 15)];
  if (caps.colours >= Palette256) return Nearest256[static_cast<std::size_t>(pc & 15)];
  return Ansi(pc);
}

bool IsBlank(const Look& look) {
  return look.glyph == U' ' && (look.attributes & Reverse) == 0;
}

// A blank shows only its background: its foreground and weight are dropped
// so that two blanks that look the same compare equal.
Look Normalised(Look look) {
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
Look GlyphLook(unsigned char ch, const TermCaps& caps) {
  Look look;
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

Look MonochromeLook(const Cell& cell, const TermCaps& caps) {
  auto ch = static_cast<unsigned char>(cell.ch);
  if (ch != static_cast<unsigned char>(FullBlock)) return GlyphLook(ch, caps);
  Look look;
  look.attributes = Reverse;
  return look;
}

Look BlockLook(int colour, const TermCaps& caps) {
  Look look;
  if (colour < Colours || FullPalette(caps)) {
    look.bg = Shade(colour, caps);
    return look;
  }
  // A bright colour where backgrounds are dark: the glyph in the bright
  // colour on its dark twin, so that a gap the font leaves hardly shows.
  look.bg = Ansi(colour & 7);
  if (caps.utf8) {
    look.glyph = BlockGlyph;
    look.fg = look.bg;
    look.attributes = Bold;
  }
  return look;
}

Look RawLookOf(const Cell& cell, const TermCaps& caps) {
  if (caps.colours < Colours) return MonochromeLook(cell, caps);
  int fg = cell.fg & 15, bg = cell.bg & 7;
  if (static_cast<unsigned char>(cell.ch) == static_cast<unsigned char>(FullBlock))
    return BlockLook(fg, caps);
  Look look = GlyphLook(static_cast<unsigned char>(cell.ch), caps);
  look.bg = Shade(bg, caps);
  if (fg == Black && bg == Black) look.glyph = U' ';  // black on black shows nothing
  if (FullPalette(caps)) {
    look.fg = Shade(fg, caps);
    return look;
  }
  // Eight colours: a bright foreground comes as bold, and dark grey on
  // black as white dimmed, since bold black on black may not show at all.
  // Where the terminal cannot dim, the white stays plain.
  look.fg = Ansi(fg & 7);
  if (fg >= Colours) look.attributes |= Bold;
  if (fg == DarkGrey && bg == Black) {
    look.fg = AnsiWhite;
    look.attributes &= Acs;
    if (!caps.dim.empty()) look.attributes |= Dim;
  }
  return look;
}

std::size_t Index(const Canvas& canvas, int row, int column) {
  return static_cast<std::size_t>((row - 1) * canvas.columns + column - 1);
}
Look& CellAt(Canvas& canvas, int row, int column) {
  return canvas.cells[Index(canvas, row, column)];
}
const Look& CellAt(const Canvas& canvas, int row, int column) {
  return canvas.cells[Index(canvas, row, column)];
}

// Writing the bottom right cell of a terminal that wraps at once would
// scroll the screen.
bool Writable(const Canvas& canvas, const TermCaps& caps, int row, int column) {
  return !(caps.am && !caps.xenl && row == canvas.windowRows && column == canvas.windowColumns);
}

// Some of the window lies beyond the cells kept.
bool HasBeyond(const Canvas& canvas) {
  return canvas.windowRows > canvas.rows || canvas.windowColumns > canvas.columns;
}

// What every cell outside the model shows: the blank that clearing with a
// black pen leaves, so that the rest of a window of any size costs one
// clear and nothing after it.
Look Outside(const TermCaps& caps) {
  if (caps.bce) return LookOf(Cell{}, caps);
  return Look{U' ', 0, DefaultColour, 0};
}

// The glyph in the bytes the terminal takes.
std::string GlyphBytes(const Look& look, const TermCaps& caps) {
  char32_t code = look.glyph;
  if (code < 128) return std::string(1, static_cast<char>(code));
  std::string bytes;
  if (caps.utf8) {
    if (code < 0x800) {
      bytes += static_cast<char>(0xc0 | (code >> 6));
    } else {
      bytes += static_cast<char>(0xe0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    }
    bytes += static_cast<char>(0x80 | (code & 0x3f));
    return bytes;
  }
  char multibyte[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t length = std::wcrtomb(multibyte, static_cast<wchar_t>(code), &state);
  if (length == static_cast<std::size_t>(-1)) return "?";
  return std::string(multibyte, length);
}

// Adjacent SGR sequences as one: "\e[33m\e[44m" is "\e[33;44m".
std::string MergedSgr(const std::string& text) {
  std::string out;
  bool lastWasSgr = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    if (text.compare(i, 2, "\x1b[") == 0) {
      end = i + 2;
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';'))
        ++end;
    }
    if (end > i && end < text.size() && text[end] == 'm') {
      std::string_view parameters = std::string_view(text).substr(i + 2, end - i - 2);
      if (parameters.empty()) parameters = "0";
      if (lastWasSgr)
        out.back() = ';';
      else
        out += "\x1b[";
      out += parameters;
      out += 'm';
      lastWasSgr = true;
      i = end + 1;
      continue;
    }
    out += text[i++];
    lastWasSgr = false;
  }
  return out;
}

std::string ColourString(const TermCaps& caps, bool foreground, TermColour colour) {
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
                   static_cast<int>(Ansi(static_cast<int>(colour))));
}

// Makes the pen right for `want`; the foreground only counts where it shows.
void SetPen(Canvas& canvas, const TermCaps& caps, const Look& want, bool foregroundShows) {
  std::string change;
  const std::uint8_t weights = Bold | Dim | Reverse;
  std::uint8_t need = want.attributes & weights;
  std::uint8_t off = canvas.pen.attributes & weights & ~need;
  if (!foregroundShows) {
    off &= Reverse;
    need &= Reverse;
  }
  if (!canvas.penKnown || off != 0) {
    change += caps.sgr0;
    if (!caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos) canvas.acs = 0;
    canvas.pen = Look{};
    canvas.penKnown = true;
  }
  for (auto [attribute, cap] :
       {std::pair{Bold, &caps.bold}, std::pair{Dim, &caps.dim}, std::pair{Reverse, &caps.rev}})
    if ((need & attribute) && !(canvas.pen.attributes & attribute)) {
      change += *cap;
      canvas.pen.attributes |= attribute;
    }
  if (caps.colours >= Colours) {
    if (foregroundShows && want.fg != canvas.pen.fg && want.fg != DefaultColour) {
      change += ColourString(caps, true, want.fg);
      canvas.pen.fg = want.fg;
    }
    if (want.bg != canvas.pen.bg && want.bg != DefaultColour) {
      change += ColourString(caps, false, want.bg);
      canvas.pen.bg = want.bg;
    }
  }
  int acs = (want.attributes & Acs) ? 1 : 0;
  if (foregroundShows && acs != canvas.acs && !(acs == 0 && caps.rmacs.empty())) {
    change += acs ? caps.smacs : caps.rmacs;
    canvas.acs = acs;
  }
  canvas.out += MergedSgr(change);
}

// The shortest way from one cell to another; empty when already there.
// A row or column of 0 is not known, so only absolute moves start there.
std::string MoveString(const TermCaps& caps, int fromRow, int fromColumn, int row, int column) {
  if (fromRow == row && fromColumn == column) return {};
  std::string best = ExpandCap(caps.cup, row - 1, column - 1);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (fromRow == row && fromColumn > 0) {
    consider(ExpandCap(caps.hpa, column - 1));
    if (column == 1) consider(caps.cr);
    if (column > fromColumn)
      consider(ExpandCap(caps.cuf, column - fromColumn));
    else
      consider(ExpandCap(caps.cub, fromColumn - column));
  } else if (fromRow > 0 && fromColumn == column) {
    consider(ExpandCap(caps.vpa, row - 1));
    if (row > fromRow)
      consider(ExpandCap(caps.cud, row - fromRow));
    else
      consider(ExpandCap(caps.cuu, fromRow - row));
  }
  return best;
}

void MoveTo(Canvas& canvas, const TermCaps& caps, int row, int column) {
  canvas.out += MoveString(caps, canvas.row, canvas.column, row, column);
  canvas.row = row;
  canvas.column = column;
}

// The cursor past the last column waits to wrap; where it then stands
// differs between terminals.
void Advance(Canvas& canvas, int count) {
  canvas.column += count;
  if (canvas.column > canvas.columns) canvas.row = canvas.column = 0;
}

// Whether erasing gives this look: a blank in the current background where
// erasing keeps it, in the terminal's own colours elsewhere.
bool ErasingGives(const TermCaps& caps, const Look& look) {
  return IsBlank(look) && (caps.bce || look.bg == DefaultColour);
}

// `count` cells of one look from the cursor, as literal characters, a
// repeat, or an erase that leaves the cursor where it was.
void PutRun(Canvas& canvas, const TermCaps& caps, int row, int count, const Look& look,
            const Look& pen, bool moreFollows) {
  int column = canvas.column;
  SetPen(canvas, caps, pen, !IsBlank(pen) || pen.fg != look.fg);
  std::string glyph = GlyphBytes(look, caps);
  std::string literal;
  for (int i = 0; i < count; ++i) literal += glyph;
  std::string best = literal;
  bool erased = false;
  if (count > 1 && look.glyph < 128 && !caps.rep.empty()) {
    std::string repeat = ExpandCap(caps.rep, static_cast<int>(look.glyph), count);
    if (repeat.size() < best.size()) best = repeat;
  }
  if (count > 1 && !caps.ech.empty() && ErasingGives(caps, look)) {
    std::string erase = ExpandCap(caps.ech, count);
    std::size_t cost = erase.size();
    int resume = std::min(column + count, canvas.columns);
    if (moreFollows) cost += MoveString(caps, canvas.row, canvas.column, row, resume).size();
    if (cost < best.size()) {
      best = erase;
      erased = true;
    }
  }
  canvas.out += best;
  for (int i = 0; i < count; ++i) CellAt(canvas, row, column + i) = look;
  if (!erased) Advance(canvas, count);
}

// The pen for a run of `look`: blanks just before text on the same
// background take the text's colour and weight already, so that one colour
// sequence serves both.
Look PenFor(const Look& look, const Look* next) {
  if (!next || !IsBlank(look) || IsBlank(*next) || next->bg != look.bg ||
      (next->attributes & Reverse) != 0)
    return look;
  Look pen = look;
  pen.fg = next->fg;
  pen.attributes = next->attributes & ~Acs;
  return pen;
}

// Overwrites the cells from the cursor to `last` with the target.
void PutCells(Canvas& canvas, const TermCaps& caps, int row, int last, const Look* target,
              bool moreFollows) {
  while (canvas.column > 0 && canvas.column <= last) {
    int column = canvas.column;
    int end = column;
    while (end < last && target[end] == target[column - 1]) ++end;
    const Look& look = target[column - 1];
    PutRun(canvas, caps, row, end - column + 1, look,
           PenFor(look, end < last ? &target[end] : nullptr), moreFollows || end < last);
    if (canvas.column == column && end >= column + 1) {
      if (end >= last) return;
      MoveTo(canvas, caps, row, end + 1);
    }
  }
}

class RowWriter {
 public:
  RowWriter(const TermCaps& caps, int row, const Look* target)
      : caps_(caps), row_(row), target_(target) {}

  void Write(Canvas& canvas) const {
    int tail = TailStart(canvas);
    int column = NextDifference(canvas, 1, canvas.columns);
    while (column <= canvas.columns) {
      if (column >= tail) {
        WriteTail(canvas, column);
        return;
      }
      WriteSpans(canvas, column, tail - 1);
      column = NextDifference(canvas, tail, canvas.columns);
    }
  }

 private:
  bool Differs(const Canvas& canvas, int column) const {
    return Writable(canvas, caps_, row_, column) &&
           CellAt(canvas, row_, column) != target_[column - 1];
  }

  int NextDifference(const Canvas& canvas, int from, int last) const {
    int column = from;
    while (column <= last && !Differs(canvas, column)) ++column;
    return column <= last ? column : canvas.columns + 1;
  }

  // From here on to the end of the row (beyond the model too, where it is
  // black), the target is a blank that erasing to the end of the line gives.
  int TailStart(const Canvas& canvas) const {
    int last = canvas.columns;
    const Look& look = target_[last - 1];
    if (caps_.el.empty() || !ErasingGives(caps_, look)) return last + 1;
    int start = last;
    while (start > 1 && target_[start - 2] == look) --start;
    return start;
  }

  // What writing the rest of the row from `from` can change: its cells, the
  // cursor, the pen and the bytes sent since.
  struct RowState {
    std::vector<Look> cells;
    Look pen;
    bool penKnown;
    int acs, row, column;
    std::string sent;
  };

  RowState Save(const Canvas& canvas, int from, std::size_t sentFrom) const {
    auto first = canvas.cells.begin() + static_cast<std::ptrdiff_t>(Index(canvas, row_, from));
    return {std::vector<Look>(first, first + (canvas.columns - from + 1)),
            canvas.pen,
            canvas.penKnown,
            canvas.acs,
            canvas.row,
            canvas.column,
            canvas.out.substr(sentFrom)};
  }

  void Restore(Canvas& canvas, int from, std::size_t sentFrom, const RowState& state) const {
    std::copy(state.cells.begin(), state.cells.end(),
              canvas.cells.begin() + static_cast<std::ptrdiff_t>(Index(canvas, row_, from)));
    canvas.pen = state.pen;
    canvas.penKnown = state.penKnown;
    canvas.acs = state.acs;
    canvas.row = state.row;
    canvas.column = state.column;
    canvas.out.resize(sentFrom);
    canvas.out += state.sent;
  }

  // The rest of the row from `column`, cell by cell or by erasing to the
  // end of the line, whichever sends fewer bytes.
  void WriteTail(Canvas& canvas, int column) const {
    const std::size_t sentFrom = canvas.out.size();
    const RowState before = Save(canvas, column, sentFrom);
    WriteSpans(canvas, column, canvas.columns);
    const RowState written = Save(canvas, column, sentFrom);
    Restore(canvas, column, sentFrom, before);
    EraseTail(canvas, column);
    if (written.sent.size() < canvas.out.size() - sentFrom)
      Restore(canvas, column, sentFrom, written);
  }

  void EraseTail(Canvas& canvas, int column) const {
    const Look& look = target_[canvas.columns - 1];
    MoveTo(canvas, caps_, row_, column);
    SetPen(canvas, caps_, look, false);
    canvas.out += caps_.el;
    for (int c = column; c <= canvas.columns; ++c) CellAt(canvas, row_, c) = look;
  }

  // Every differing cell from `column` to `last`: runs of them, and the
  // unchanged cells between two runs where writing them costs less than
  // moving over them.
  void WriteSpans(Canvas& canvas, int column, int last) const {
    // Writing up to `last` leaves the cells beyond it as they are.
    const bool moreBeyond = NextDifference(canvas, last + 1, canvas.columns) <= canvas.columns;
    while (column <= last) {
      MoveTo(canvas, caps_, row_, column);
      int end = SpanEnd(canvas, column, last);
      int next = NextDifference(canvas, end + 1, last);
      PutCells(canvas, caps_, row_, end, target_, next <= last || moreBeyond);
      column = next;
    }
  }

  int SpanEnd(const Canvas& canvas, int column, int last) const {
    int end = column;
    for (;;) {
      while (end < last && Differs(canvas, end + 1)) ++end;
      int next = NextDifference(canvas, end + 1, last);
      if (next > last) return end;
      std::size_t jump = MoveString(caps_, row_, end + 1, row_, next).size();
      std::size_t bytes = 0;
      for (int c = end + 1; c < next; ++c) {
        if (!Writable(canvas, caps_, row_, c) || !SamePen(target_[end - 1], target_[c - 1]))
          return end;
        bytes += GlyphBytes(target_[c - 1], caps_).size();
      }
      if (bytes > jump) return end;
      end = next;
    }
  }

  // Whether `cell` can be written with the pen that wrote `pen`.
  static bool SamePen(const Look& pen, const Look& cell) {
    if (IsBlank(cell)) return pen.bg == cell.bg && !(pen.attributes & Reverse);
    return pen.fg == cell.fg && pen.bg == cell.bg && pen.attributes == cell.attributes;
  }

  const TermCaps& caps_;
  int row_;
  const Look* target_;
};

void ClearAll(Canvas& canvas, const TermCaps& caps, const Look& look) {
  SetPen(canvas, caps, look, false);
  canvas.out += caps.clear;
  std::fill(canvas.cells.begin(), canvas.cells.end(), look);
  canvas.row = canvas.column = 1;
}

// The blank that most of the target's cells are.
Look CommonBlank(const std::vector<Look>& target) {
  std::vector<std::pair<TermColour, int>> counts;
  for (const Look& look : target) {
    if (!IsBlank(look)) continue;
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&look](const auto& count) { return count.first == look.bg; });
    if (found == counts.end())
      counts.emplace_back(look.bg, 1);
    else
      ++found->second;
  }
  Look blank;
  blank.fg = 0;
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most != counts.end()) blank.bg = most->first;
  return blank;
}

void WriteRows(Canvas& canvas, const TermCaps& caps, const std::vector<Look>& target) {
  for (int row = 1; row <= canvas.rows; ++row)
    RowWriter(caps, row, &target[static_cast<std::size_t>((row - 1) * canvas.columns)])
        .Write(canvas);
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
  if (caps.colours < Colours || caps.setaf.empty()) caps.direct = false;
}

Look LookOf(const Cell& cell, const TermCaps& caps) {
  return Normalised(RawLookOf(cell, caps));
}

Renderer::Renderer(TermCaps caps) : caps_(std::move(caps)) {
  Resize(caps_.rowCount, caps_.columnCount);
}

void Renderer::Resize(int rows, int columns) {
  momentStart_.reset();
  steps_.clear();
  canvas_ = Canvas{};
  canvas_.windowRows = std::max(rows, 1);
  canvas_.windowColumns = std::max(columns, 1);
  canvas_.rows = std::min(canvas_.windowRows, ScreenRows);
  canvas_.columns = std::min(canvas_.windowColumns, ScreenColumns + 1);
  Look unknown;
  unknown.glyph = UnknownGlyph;
  canvas_.cells.assign(static_cast<std::size_t>(canvas_.rows * canvas_.columns), unknown);
}

std::string Renderer::Draw(const ScreenModel& model) {
  Step(model);
  return Finish();
}

void Renderer::Step(const ScreenModel& model) {
  if (!momentStart_) momentStart_ = canvas_;
  steps_ += DrawNow(model);
  momentFrame_ = model;
}

std::string Renderer::Finish() {
  if (!momentStart_) return {};
  Canvas afterSteps = std::move(canvas_);
  canvas_ = std::move(*momentStart_);
  momentStart_.reset();
  std::string steps = std::move(steps_);
  steps_.clear();
  std::string frame = DrawNow(momentFrame_);
  if (frame.size() < steps.size()) return frame;
  canvas_ = std::move(afterSteps);
  return steps;
}

std::string Renderer::DrawNow(const ScreenModel& model) {
  const Look outside = Outside(caps_);
  std::vector<Look> target(canvas_.cells.size(), outside);
  int columns = std::min(canvas_.columns, ScreenColumns);
  for (int row = 1; row <= canvas_.rows; ++row)
    for (int column = 1; column <= columns; ++column)
      target[static_cast<std::size_t>((row - 1) * canvas_.columns + column - 1)] =
          LookOf(model.At(row, column), caps_);

  // Cells beyond those kept are never written, so the first drawing in a
  // window larger than the model clears them all.
  const bool beyond = HasBeyond(canvas_);
  const bool mustClear = beyond && !canvas_.beyondCleared && !caps_.clear.empty();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < target.size(); ++i) differing += canvas_.cells[i] != target[i];
  if (differing == 0 && !mustClear) return {};

  Canvas cells = canvas_;
  cells.out.clear();
  if (!mustClear) WriteRows(cells, caps_, target);
  // Clearing the whole screen first pays when most of it changes. Beyond
  // the model it must leave the blank kept there.
  if (!caps_.clear.empty() && (mustClear || differing > static_cast<std::size_t>(columns))) {
    Look blank = beyond || !caps_.bce ? outside : CommonBlank(target);
    Canvas cleared = canvas_;
    cleared.out.clear();
    ClearAll(cleared, caps_, blank);
    WriteRows(cleared, caps_, target);
    if (mustClear || cleared.out.size() < cells.out.size()) cells = std::move(cleared);
  }
  canvas_ = std::move(cells);
  canvas_.beyondCleared = true;
  return std::move(canvas_.out);
}

std::string Renderer::Settle(const ScreenModel& model, int row, int column) {
  std::string moment = Finish();
  canvas_.out = std::move(moment);
  row = std::clamp(row, 1, canvas_.windowRows);
  column = std::clamp(column, 1, std::min(canvas_.windowColumns, ScreenColumns));
  MoveTo(canvas_, caps_, row, column);
  if (row <= ScreenRows) {
    const Cell& cell = model.At(row, column);
    if (static_cast<unsigned char>(cell.ch) != static_cast<unsigned char>(FullBlock))
      SetPen(canvas_, caps_, RawLookOf(cell, caps_), true);
  }
  return std::move(canvas_.out);
}

}  // namespace qth
