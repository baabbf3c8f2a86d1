#include "renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qth {
namespace {

using TermScreen = Renderer::TermScreen;

// Never shown by any terminal: a cell whose content is not known.
constexpr char32_t UnknownGlyph = 0xffffffff;

std::size_t Index(const TermScreen& shown, int row, int column) {
  return static_cast<std::size_t>((row - 1) * shown.columns + column - 1);
}
TermCell& CellAt(TermScreen& shown, int row, int column) {
  return shown.cells[Index(shown, row, column)];
}
const TermCell& CellAt(const TermScreen& shown, int row, int column) {
  return shown.cells[Index(shown, row, column)];
}

// Writing the bottom right cell of a terminal that wraps at once would
// scroll the screen.
bool WritableWithoutScrolling(const TermScreen& shown, const TermCaps& caps, int row, int column) {
  return !(caps.am && !caps.xenl && row == shown.windowRows && column == shown.windowColumns);
}

// Some of the window lies beyond the cells kept.
bool WindowLargerThanKept(const TermScreen& shown) {
  return shown.windowRows > shown.rows || shown.windowColumns > shown.columns;
}

// What every cell outside the model shows: the blank that clearing with a
// black pen leaves, so that the rest of a window of any size costs one
// clear and nothing after it.
TermCell BlankBeyondModel(const TermCaps& caps) {
  if (caps.bce) return TermCellOf(Cell{}, caps);
  return TermCell{U' ', 0, DefaultColour, 0};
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

// Makes the pen right for `want`; the foreground only counts where it shows.
void ChangePen(TermScreen& shown, const SpeltCaps& caps, const TermCell& want,
               bool foregroundShows) {
  const std::uint8_t weights = Bold | Dim | Reverse;
  std::uint8_t need = want.attributes & weights;
  std::uint8_t off = shown.pen.attributes & weights & ~need;
  if (!foregroundShows) {
    off &= Reverse;
    need &= Reverse;
  }
  const int acs = (want.attributes & Acs) ? 1 : 0;
  // The pen is mostly right already: then nothing is to be sent.
  if (shown.penKnown && off == 0 && (need & ~shown.pen.attributes) == 0 &&
      (!ShowsColours(caps) ||
       ((!foregroundShows || want.fg == shown.pen.fg || want.fg == DefaultColour) &&
        (want.bg == shown.pen.bg || want.bg == DefaultColour))) &&
      (!foregroundShows || acs == shown.acs || (acs == 0 && caps.rmacs.empty())))
    return;
  std::string change;
  if (!shown.penKnown || off != 0) {
    change += caps.sgr0;
    if (!caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos) shown.acs = 0;
    shown.pen = TermCell{};
    shown.penKnown = true;
  }
  for (auto [attribute, cap] :
       {std::pair{Bold, &caps.bold}, std::pair{Dim, &caps.dim}, std::pair{Reverse, &caps.rev}})
    if ((need & attribute) && !(shown.pen.attributes & attribute)) {
      change += *cap;
      shown.pen.attributes |= attribute;
    }
  if (ShowsColours(caps)) {
    if (foregroundShows && want.fg != shown.pen.fg && want.fg != DefaultColour) {
      change += ColourSequence(caps, true, want.fg);
      shown.pen.fg = want.fg;
    }
    if (want.bg != shown.pen.bg && want.bg != DefaultColour) {
      change += ColourSequence(caps, false, want.bg);
      shown.pen.bg = want.bg;
    }
  }
  if (foregroundShows && acs != shown.acs && !(acs == 0 && caps.rmacs.empty())) {
    change += acs ? caps.smacs : caps.rmacs;
    shown.acs = acs;
  }
  shown.out += MergedSgr(change);
}

// Mostly the pen is the one wanted already (its attributes never hold Acs,
// which the line-drawing set's own state stands for).
inline bool PenIsRight(const TermScreen& shown, const SpeltCaps& caps, const TermCell& want,
                       bool foregroundShows) {
  return shown.penKnown && want.fg == shown.pen.fg && want.bg == shown.pen.bg &&
         want.attributes == shown.pen.attributes &&
         (!foregroundShows || shown.acs == 0 || caps.rmacs.empty());
}

inline void SetPen(TermScreen& shown, const SpeltCaps& caps, const TermCell& want,
                   bool foregroundShows) {
  if (!PenIsRight(shown, caps, want, foregroundShows))
    ChangePen(shown, caps, want, foregroundShows);
}

// The shortest way from one cell to another; empty when already there.
// A row or column of 0 is not known, so only absolute moves start there.
std::string_view MoveSequence(const SpeltCaps& caps, int fromRow, int fromColumn, int row,
                              int column) {
  if (fromRow == row && fromColumn == column) return {};
  std::string_view best = caps.Spelt(SpeltCaps::Cup, row - 1, column - 1);
  auto consider = [&best](std::string_view candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
  };
  if (fromRow == row && fromColumn > 0) {
    consider(caps.Spelt(SpeltCaps::Hpa, column - 1));
    if (column == 1) consider(caps.cr);
    if (column > fromColumn)
      consider(caps.Spelt(SpeltCaps::Cuf, column - fromColumn));
    else
      consider(caps.Spelt(SpeltCaps::Cub, fromColumn - column));
  } else if (fromRow > 0 && fromColumn == column) {
    consider(caps.Spelt(SpeltCaps::Vpa, row - 1));
    if (row > fromRow)
      consider(caps.Spelt(SpeltCaps::Cud, row - fromRow));
    else
      consider(caps.Spelt(SpeltCaps::Cuu, fromRow - row));
  }
  return best;
}

void MoveTo(TermScreen& shown, const SpeltCaps& caps, int row, int column) {
  shown.out += MoveSequence(caps, shown.row, shown.column, row, column);
  shown.row = row;
  shown.column = column;
}

// The cursor past the last column waits to wrap; where it then stands
// differs between terminals.
void AdvanceCursor(TermScreen& shown, int count) {
  shown.column += count;
  if (shown.column > shown.columns) shown.row = shown.column = 0;
}

// Whether erasing gives this look: a blank in the current background where
// erasing keeps it, in the terminal's own colours elsewhere.
bool ErasingGives(const TermCaps& caps, const TermCell& look) {
  return IsBlank(look) && (caps.bce || look.bg == DefaultColour);
}

// `count` cells of one look from the cursor, as literal characters, a
// repeat, or an erase that leaves the cursor where it was.
void PutRun(TermScreen& shown, const SpeltCaps& caps, int row, int count, const TermCell& look,
            const TermCell& pen, bool moreFollows) {
  int column = shown.column;
  SetPen(shown, caps, pen, !IsBlank(pen) || pen.fg != look.fg);
  // Most runs are one character of text: it goes as it is.
  if (count == 1) {
    if (look.glyph < 128)
      shown.out += static_cast<char>(look.glyph);
    else
      AppendGlyphBytes(shown.out, look, caps);
    CellAt(shown, row, column) = look;
    AdvanceCursor(shown, 1);
    return;
  }
  const std::size_t literal = GlyphByteCount(look, caps) * static_cast<std::size_t>(count);
  std::size_t best = literal;
  std::string repeat;
  std::string_view erase;
  bool erased = false;
  if (look.glyph < 128 && !caps.rep.empty()) {
    repeat = ExpandCap(caps.rep, static_cast<int>(look.glyph), count);
    if (repeat.size() < best) best = repeat.size();
  }
  if (!caps.ech.empty() && ErasingGives(caps, look)) {
    erase = caps.Spelt(SpeltCaps::Ech, count);
    std::size_t cost = erase.size();
    int resume = std::min(column + count, shown.columns);
    if (moreFollows) cost += MoveSequence(caps, shown.row, shown.column, row, resume).size();
    erased = cost < best;
  }
  if (erased)
    shown.out += erase;
  else if (best < literal)
    shown.out += repeat;
  else if (look.glyph < 128)
    shown.out.append(static_cast<std::size_t>(count), static_cast<char>(look.glyph));
  else
    for (int i = 0; i < count; ++i) AppendGlyphBytes(shown.out, look, caps);
  std::fill_n(&CellAt(shown, row, column), count, look);
  if (!erased) AdvanceCursor(shown, count);
}

// The pen for a run of `look`: blanks just before text on the same
// background take the text's colour and weight already, so that one colour
// sequence serves both.
TermCell PenFor(const TermCell& look, const TermCell* next) {
  if (!next || !IsBlank(look) || IsBlank(*next) || next->bg != look.bg ||
      (next->attributes & Reverse) != 0)
    return look;
  TermCell pen = look;
  pen.fg = next->fg;
  pen.attributes = next->attributes & ~Acs;
  return pen;
}

// Characters of text each on its own, in the pen set already, go as they
// are, one after another from the cursor for as long as that lasts; false
// where the first is not such.
bool PutText(TermScreen& shown, const SpeltCaps& caps, int row, int last, const TermCell* target,
             std::size_t stopAt) {
  TermCell* cells = &CellAt(shown, row, 1);
  int column = shown.column;
  for (;;) {
    const TermCell& look = target[column - 1];
    const TermCell* next = column < last ? &target[column] : nullptr;
    if (look.glyph >= 128 || (next && *next == look)) break;
    const TermCell pen = PenFor(look, next);
    if (!PenIsRight(shown, caps, pen, !IsBlank(pen) || pen.fg != look.fg)) break;
    shown.out += static_cast<char>(look.glyph);
    cells[column - 1] = look;
    ++column;
    if (column > last || shown.out.size() >= stopAt) break;
  }
  if (column == shown.column) return false;
  AdvanceCursor(shown, column - shown.column);
  return true;
}

// Overwrites the cells from the cursor to `last` with the target, or
// some of them, once the bytes sent come to `stopAt`.
void PutCells(TermScreen& shown, const SpeltCaps& caps, int row, int last, const TermCell* target,
              bool moreFollows, std::size_t stopAt) {
  while (shown.column > 0 && shown.column <= last && shown.out.size() < stopAt) {
    int column = shown.column;
    int end = column;
    while (end < last && target[end] == target[column - 1]) ++end;
    const TermCell& look = target[column - 1];
    if (end == column && PutText(shown, caps, row, last, target, stopAt)) continue;
    PutRun(shown, caps, row, end - column + 1, look,
           PenFor(look, end < last ? &target[end] : nullptr), moreFollows || end < last);
    if (shown.column == column && end >= column + 1) {
      if (end >= last) return;
      MoveTo(shown, caps, row, end + 1);
    }
  }
}

class RowWriter {
 public:
  // The row's cells as shown stay where they are while it is written.
  RowWriter(const TermScreen& shown, const SpeltCaps& caps, int row, const TermCell* target)
      : caps_(caps),
        row_(row),
        target_(target),
        shownRow_(&CellAt(shown, row, 1)),
        unwritable_(WritableWithoutScrolling(shown, caps, row, shown.windowColumns)
                        ? 0
                        : shown.windowColumns) {}

  void Write(TermScreen& shown) const {
    int tail = TailStart(shown);
    int column = NextDifference(shown, 1, shown.columns);
    while (column <= shown.columns) {
      if (column >= tail) {
        WriteTail(shown, column);
        return;
      }
      WriteSpans(shown, column, tail - 1);
      column = NextDifference(shown, tail, shown.columns);
    }
  }

 private:
  bool Differs(const TermScreen&, int column) const {
    return column != unwritable_ && shownRow_[column - 1] != target_[column - 1];
  }

  int NextDifference(const TermScreen& shown, int from, int last) const {
    int column = from;
    while (column <= last && !Differs(shown, column)) ++column;
    return column <= last ? column : shown.columns + 1;
  }

  // From here on to the end of the row (beyond the model too, where it is
  // black), the target is a blank that erasing to the end of the line gives.
  int TailStart(const TermScreen& shown) const {
    int last = shown.columns;
    const TermCell& look = target_[last - 1];
    if (caps_.el.empty() || !ErasingGives(caps_, look)) return last + 1;
    int start = last;
    while (start > 1 && target_[start - 2] == look) --start;
    return start;
  }

  // Where the cursor and the pen stand.
  struct PenState {
    TermCell pen;
    bool penKnown;
    int acs, row, column;
  };

  static PenState Save(const TermScreen& shown) {
    return {shown.pen, shown.penKnown, shown.acs, shown.row, shown.column};
  }

  static void Restore(TermScreen& shown, const PenState& state) {
    shown.pen = state.pen;
    shown.penKnown = state.penKnown;
    shown.acs = state.acs;
    shown.row = state.row;
    shown.column = state.column;
  }

  // The rest of the row from `column`, cell by cell or by erasing to the
  // end of the line, whichever sends fewer bytes: both are sent from where
  // the row stood, the erase first (its cells set only once it is taken),
  // and the cells given up once they cost as much.
  void WriteTail(TermScreen& shown, int column) const {
    const std::size_t sentFrom = shown.out.size();
    const PenState before = Save(shown);
    const TermCell& look = target_[shown.columns - 1];
    MoveTo(shown, caps_, row_, column);
    SetPen(shown, caps_, look, false);
    shown.out += caps_.el;
    const std::size_t erasedSize = shown.out.size() - sentFrom;
    const PenState erased = Save(shown);
    Restore(shown, before);
    const std::size_t stopAt = sentFrom + 2 * erasedSize;
    if (WriteSpans(shown, column, shown.columns, stopAt) && shown.out.size() < stopAt) {
      shown.out.erase(sentFrom, erasedSize);
      return;
    }
    Restore(shown, erased);
    shown.out.resize(sentFrom + erasedSize);
    std::fill(&CellAt(shown, row_, column), &CellAt(shown, row_, shown.columns) + 1, look);
  }

  // Every differing cell from `column` to `last`: runs of them, and the
  // unchanged cells between two runs where writing them costs less than
  // moving over them.
  // Stops, giving false, once the bytes sent come to `stopAt`.
  bool WriteSpans(TermScreen& shown, int column, int last,
                  std::size_t stopAt = std::string::npos) const {
    // Writing up to `last` leaves the cells beyond it as they are.
    const bool moreBeyond = NextDifference(shown, last + 1, shown.columns) <= shown.columns;
    while (column <= last) {
      MoveTo(shown, caps_, row_, column);
      int end = SpanEnd(shown, column, last);
      int next = NextDifference(shown, end + 1, last);
      PutCells(shown, caps_, row_, end, target_, next <= last || moreBeyond, stopAt);
      if (shown.out.size() >= stopAt) return false;
      column = next;
    }
    return true;
  }

  int SpanEnd(const TermScreen& shown, int column, int last) const {
    int end = column;
    for (;;) {
      while (end < last && Differs(shown, end + 1)) ++end;
      int next = NextDifference(shown, end + 1, last);
      if (next > last) return end;
      std::size_t jump = MoveSequence(caps_, row_, end + 1, row_, next).size();
      std::size_t bytes = 0;
      for (int c = end + 1; c < next; ++c) {
        if (!WritableWithoutScrolling(shown, caps_, row_, c) ||
            !SamePen(target_[end - 1], target_[c - 1]))
          return end;
        bytes += GlyphByteCount(target_[c - 1], caps_);
      }
      if (bytes > jump) return end;
      end = next;
    }
  }

  // Whether `cell` can be written with the pen that wrote `pen`.
  static bool SamePen(const TermCell& pen, const TermCell& cell) {
    if (IsBlank(cell)) return pen.bg == cell.bg && !(pen.attributes & Reverse);
    return pen.fg == cell.fg && pen.bg == cell.bg && pen.attributes == cell.attributes;
  }

  const SpeltCaps& caps_;
  int row_;
  const TermCell* target_;
  const TermCell* shownRow_;
  int unwritable_;  // the column whose writing would scroll the screen, or 0
};

// `to` stands where `from` does, its size, cursor and pen, with no bytes
// sent and its cells and rows left for clearing and writing to set.
void TakePlaceOf(TermScreen& to, const TermScreen& from) {
  to.rows = from.rows;
  to.columns = from.columns;
  to.windowRows = from.windowRows;
  to.windowColumns = from.windowColumns;
  to.beyondCleared = from.beyondCleared;
  to.cells.resize(from.cells.size());
  to.differing.resize(from.differing.size());
  to.pen = from.pen;
  to.penKnown = from.penKnown;
  to.acs = from.acs;
  to.row = from.row;
  to.column = from.column;
  to.out.clear();
}

void ClearAll(TermScreen& shown, const SpeltCaps& caps, const TermCell& look) {
  SetPen(shown, caps, look, false);
  shown.out += caps.clear;
  std::fill(shown.cells.begin(), shown.cells.end(), look);
  shown.row = shown.column = 1;
}

// The blank that most of the target's cells are.
TermCell MostCommonBlank(const std::vector<TermCell>& target) {
  std::vector<std::pair<TermColour, int>> counts;
  // Blanks come in long runs of one look: its count is kept at hand.
  std::pair<TermColour, int>* last = nullptr;
  TermCell lastLook;
  lastLook.glyph = UnknownGlyph;
  for (const TermCell& look : target) {
    if (look == lastLook) {
      ++last->second;
      continue;
    }
    if (!IsBlank(look)) continue;
    lastLook = look;
    if (last == nullptr || last->first != look.bg) {
      auto found = std::find_if(counts.begin(), counts.end(),
                                [&look](const auto& count) { return count.first == look.bg; });
      if (found == counts.end()) {
        counts.emplace_back(look.bg, 0);
        found = counts.end() - 1;
      }
      last = &*found;
    }
    ++last->second;
  }
  TermCell blank;
  blank.fg = 0;
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most != counts.end()) blank.bg = most->first;
  return blank;
}

std::size_t RowStart(const TermScreen& shown, int row) {
  return static_cast<std::size_t>((row - 1) * shown.columns);
}

// How many cells of a row differ from the frame's.
int CountDiffering(const TermScreen& shown, const std::vector<TermCell>& target, int row) {
  int count = 0;
  for (std::size_t i = RowStart(shown, row), end = i + static_cast<std::size_t>(shown.columns);
       i < end; ++i)
    count += shown.cells[i] != target[i];
  return count;
}

// Brings the rows still to be compared to the frame (all of them with
// `all`); a row whose cells all match already sends nothing. Stops, giving
// false, once the bytes sent come to `limit`.
bool WriteRows(TermScreen& shown, const SpeltCaps& caps, const std::vector<TermCell>& target,
               bool all, std::size_t limit) {
  for (int row = 1; row <= shown.rows; ++row) {
    int& differing = shown.differing[static_cast<std::size_t>(row - 1)];
    if (!all && differing >= 0) continue;
    RowWriter(shown, caps, row, &target[RowStart(shown, row)]).Write(shown);
    // Written, the row differs at most in the cell that cannot be written.
    const int corner = shown.windowColumns;
    differing = corner <= shown.columns && !WritableWithoutScrolling(shown, caps, row, corner) &&
                CellAt(shown, row, corner) != target[RowStart(shown, row) + corner - 1];
    if (shown.out.size() >= limit) return false;
  }
  return true;
}

// Rows and whole models compare as bytes: a cell is three bytes with no
// padding.
static_assert(std::has_unique_object_representations_v<Cell> &&
              sizeof(ScreenModel) == sizeof(Cell) * ScreenRows * ScreenColumns);
bool SameCells(const Cell& a, const Cell& b, int count) {
  return std::memcmp(&a, &b, static_cast<std::size_t>(count) * sizeof(Cell)) == 0;
}

}  // namespace

SpeltCaps::SpeltCaps(TermCaps caps) : TermCaps(std::move(caps)), kept_(Slots) {}

std::string_view SpeltCaps::SpeltAnew(Movement movement, int first, int second,
                                      std::size_t at) const {
  static constexpr std::array<std::string TermCaps::*, Movements> texts = {
      &TermCaps::cup, &TermCaps::hpa, &TermCaps::vpa, &TermCaps::cuf,
      &TermCaps::cub, &TermCaps::cud, &TermCaps::cuu, &TermCaps::ech};
  const std::string& text = this->*texts[movement];
  std::string expanded = ExpandCap(text, first, second);
  if (at < Slots && expanded.size() <= kept_[at].text.size()) {
    Kept& kept = kept_[at];
    std::copy(expanded.begin(), expanded.end(), kept.text.begin());
    kept.length = static_cast<std::uint8_t>(expanded.size());
    return {kept.text.data(), kept.length};
  }
  const std::array<int, 3> key = {movement, first, second};
  auto found = beyond_.find(key);
  if (found == beyond_.end()) found = beyond_.emplace(key, std::move(expanded)).first;
  return found->second;
}

Renderer::Renderer(TermCaps caps) : caps_(std::move(caps)) {
  Resize(caps_.rowCount, caps_.columnCount);
}

void Renderer::Resize(int rows, int columns) {
  shownBeforeMoment_.reset();
  stepBytes_.clear();
  steps_ = 0;
  shown_ = TermScreen{};
  shown_.windowRows = std::max(rows, 1);
  shown_.windowColumns = std::max(columns, 1);
  shown_.rows = std::min(shown_.windowRows, ScreenRows);
  shown_.columns = std::min(shown_.windowColumns, ScreenColumns + 1);
  TermCell unknown;
  unknown.glyph = UnknownGlyph;
  shown_.cells.assign(static_cast<std::size_t>(shown_.rows * shown_.columns), unknown);
  shown_.differing.assign(static_cast<std::size_t>(shown_.rows), -1);
  frame_.assign(shown_.cells.size(), BlankBeyondModel(caps_));
  frameKnown_ = false;
}

std::string Renderer::Draw(const ScreenModel& model) {
  AddStep(model);
  return FinishMoment();
}

void Renderer::AddStep(const ScreenModel& model) {
  if (!shownBeforeMoment_) shownBeforeMoment_ = shown_;
  stepBytes_ += *DrawFrame(model, std::string::npos);
  ++steps_;
}

// The steps' bytes, or those of the frame drawn at once from what the
// terminal showed before them, whichever are fewer: the frame is the last
// step's, built already, and only the rows the steps changed are compared
// again. One step is the frame drawn from there already.
std::string Renderer::FinishMoment() {
  if (!shownBeforeMoment_) return {};
  std::string steps = std::move(stepBytes_);
  stepBytes_.clear();
  const bool oneStep = steps_ == 1;
  steps_ = 0;
  if (oneStep) {
    shownBeforeMoment_.reset();
    return steps;
  }
  TermScreen afterSteps = std::move(shown_);
  shown_ = std::move(*shownBeforeMoment_);
  shownBeforeMoment_.reset();
  std::optional<std::string> frame = DrawFrame(frameModel_, steps.size());
  if (frame) return std::move(*frame);
  shown_ = std::move(afterSteps);
  return steps;
}

const TermCell& Renderer::LookOf(const Cell& cell) {
  const std::uint32_t key = static_cast<unsigned char>(cell.ch) | std::uint32_t{cell.fg} << 8 |
                            std::uint32_t{cell.bg} << 16 | std::uint32_t{1} << 24;
  Look& kept = looks_[(key ^ key >> 7 ^ key >> 13) % looks_.size()];
  if (kept.key != key) kept = {key, TermCellOf(cell, caps_)};
  return kept.look;
}

void Renderer::BuildFrame(const ScreenModel& model) {
  const int columns = std::min(shown_.columns, ScreenColumns);
  // Runs of one cell are common (blanks, bars): the last look found serves
  // the next cell like it.
  Cell lastCell = model.At(1, 1);
  TermCell lastLook = LookOf(lastCell);
  // Row 25 is never the program's: it keeps the blank beyond the screen.
  const int rows = std::min(shown_.rows, ScreenRows - 1);
  for (int row = 1; row <= rows; ++row) {
    if (frameKnown_ && SameCells(model.At(row, 1), frameModel_.At(row, 1), columns)) continue;
    bool changed = false;
    TermCell* look = &frame_[RowStart(shown_, row)];
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = model.At(row, column);
      if (frameKnown_ && cell == frameModel_.At(row, column)) continue;
      if (!(cell == lastCell)) {
        lastCell = cell;
        lastLook = LookOf(cell);
      }
      changed |= look[column - 1] != lastLook;
      look[column - 1] = lastLook;
    }
    if (!changed && frameKnown_) continue;
    shown_.differing[static_cast<std::size_t>(row - 1)] = -1;
    if (shownBeforeMoment_) shownBeforeMoment_->differing[static_cast<std::size_t>(row - 1)] = -1;
  }
  frameModel_ = model;
  frameKnown_ = true;
  frameBlank_.reset();
}

std::optional<std::string> Renderer::DrawFrame(const ScreenModel& model, std::size_t limit) {
  if (!frameKnown_ || !SameCells(model.At(1, 1), frameModel_.At(1, 1), ScreenRows * ScreenColumns))
    BuildFrame(model);
  const std::vector<TermCell>& target = frame_;

  // Cells beyond those kept are never written, so the first drawing in a
  // window larger than the model clears them all.
  const bool beyond = WindowLargerThanKept(shown_);
  const bool mustClear = beyond && !shown_.beyondCleared && !caps_.clear.empty();
  std::size_t differing = 0;
  for (int row = 1; row <= shown_.rows; ++row) {
    int& count = shown_.differing[static_cast<std::size_t>(row - 1)];
    if (count < 0) {
      int fresh = CountDiffering(shown_, target, row);
      // A row that matches already needs no writing.
      if (fresh == 0) count = 0;
      differing += static_cast<std::size_t>(fresh);
    } else {
      differing += static_cast<std::size_t>(count);
    }
  }
  if (differing == 0 && !mustClear)
    return limit > 0 ? std::optional<std::string>("") : std::nullopt;

  const int columns = std::min(shown_.columns, ScreenColumns);
  // Clearing the whole screen first pays when most of it changes. Beyond
  // the model it must leave the blank kept there.
  const bool tryClear =
      !caps_.clear.empty() && (mustClear || differing > static_cast<std::size_t>(columns));
  // The rows written in place first: the screen cleared then has to send
  // fewer bytes to be chosen, and stops once it has sent as many. Clearing
  // sets every cell, so only where the cursor and the pen stood is taken
  // from before.
  if (tryClear) TakePlaceOf(cleared_, shown_);
  shown_.out.clear();
  const bool drawn =
      !mustClear && WriteRows(shown_, caps_, target, false, limit) && shown_.out.size() < limit;
  if (tryClear) {
    if (!beyond && caps_.bce && !frameBlank_) frameBlank_ = MostCommonBlank(target);
    TermCell blank = beyond || !caps_.bce ? BlankBeyondModel(caps_) : *frameBlank_;
    TermScreen& cleared = cleared_;
    ClearAll(cleared, caps_, blank);
    if (WriteRows(cleared, caps_, target, true, drawn ? shown_.out.size() : limit)) {
      std::swap(shown_, cleared);
      shown_.beyondCleared = true;
      return std::move(shown_.out);
    }
  }
  if (!drawn) return std::nullopt;
  shown_.beyondCleared = true;
  return std::move(shown_.out);
}

std::string Renderer::FinishMomentAndPlaceCursor(const ScreenModel& model, int row, int column) {
  std::string moment = FinishMoment();
  shown_.out = std::move(moment);
  row = std::clamp(row, 1, shown_.windowRows);
  column = std::clamp(column, 1, std::min(shown_.windowColumns, ScreenColumns));
  MoveTo(shown_, caps_, row, column);
  if (row <= ScreenRows) {
    const Cell& cell = model.At(row, column);
    if (static_cast<unsigned char>(cell.ch) != static_cast<unsigned char>(FullBlock))
      SetPen(shown_, caps_, TermCellAsWritten(cell, caps_), true);
  }
  return std::move(shown_.out);
}

}  // namespace qth