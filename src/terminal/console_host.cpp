// The screen model as console cells, written row by row where it changed,
// and the window's size followed: too small, it asks for a larger one and
// holds the keys, as the Unix adapter does.
#include "console_host.h"

#include <algorithm>
#include <string_view>

#include "terminal.h"

namespace qth {
namespace {

std::uint16_t Attributes(int foreground, int background) {
  return static_cast<std::uint16_t>((foreground & 15) | (background & 15) << 4);
}

ConsoleCell Blank(int background) {
  return ConsoleCell{u' ', Attributes(Black, background)};
}

}  // namespace

ConsoleCell ConsoleCellOf(const Cell& cell) {
  auto ch = static_cast<unsigned char>(cell.ch);
  int fg = cell.fg & 15, bg = cell.bg & 7;
  if (ch == static_cast<unsigned char>(FullBlock)) return Blank(fg);
  if (bg == Black && (ch == ' ' || fg == Black)) return Blank(Black);
  // A blank keeps its foreground, though it shows none: a console that
  // draws on a terminal sends fewer colour changes between the words of a
  // line, and some (wine's) lose the background on a change to white.
  if (ch == ' ') return ConsoleCell{u' ', Attributes(fg, bg)};
  // The console writes no control characters, so none is shown as one.
  char32_t glyph = ch < ' ' || ch == 127 ? U'?' : Cp437ToUnicode(ch);
  return ConsoleCell{static_cast<char16_t>(glyph), Attributes(fg, bg)};
}

ConsoleWindow::ConsoleWindow(int rows, int columns) : rows_(0), columns_(0) {
  Resize(rows, columns);
}

bool ConsoleWindow::Key(const ConsoleKeyRecord& record) {
  auto key = TranslateConsoleKey(record);
  return key && keys_.Hold(std::move(*key));
}

void ConsoleWindow::TakeKeys(std::deque<KeyEvent>& into) {
  keys_.TakeInto(into, TooSmall());
}

bool ConsoleWindow::KeysReady() const {
  return keys_.Ready(TooSmall());
}

bool ConsoleWindow::Resize(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == rows_ && columns == columns_) return false;
  rows_ = rows;
  columns_ = columns;
  shown_.assign(static_cast<std::size_t>(DrawnRows() * DrawnColumns()), std::nullopt);
  return true;
}

std::vector<CellRun> ConsoleWindow::Present(const ScreenModel& screen, int cursorRow,
                                            int cursorColumn) {
  model_ = screen;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  if (TooSmall()) return showingMessage_ ? std::vector<CellRun>{} : ShowTooSmall();
  showingMessage_ = false;
  return Draw(model_);
}

std::vector<CellRun> ConsoleWindow::Redraw() {
  std::fill(shown_.begin(), shown_.end(), std::nullopt);
  showingMessage_ = false;
  if (TooSmall()) return ShowTooSmall();
  return Draw(model_);
}

int ConsoleWindow::CursorRow() const {
  if (TooSmall() || showingMessage_) return 0;
  return std::clamp(cursorRow_, 1, rows_) - 1;
}

int ConsoleWindow::CursorColumn() const {
  if (TooSmall() || showingMessage_) return 0;
  return std::clamp(cursorColumn_, 1, std::min(columns_, ScreenColumns)) - 1;
}

// Each row that changed is written from its first changed cell to its
// last. Only the screen's own cells are ever written: the window beyond
// them stays as black as it was cleared, however large it is.
std::vector<CellRun> ConsoleWindow::Draw(const ScreenModel& screen) {
  std::vector<CellRun> runs;
  const int rows = DrawnRows(), columns = DrawnColumns();
  std::vector<ConsoleCell> row(static_cast<std::size_t>(columns));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      row[static_cast<std::size_t>(c)] = ConsoleCellOf(screen.At(r + 1, c + 1));
    auto shown = shown_.begin() + static_cast<std::ptrdiff_t>(r * columns);
    int first = 0, last = columns - 1;
    while (first <= last && shown[first] == row[static_cast<std::size_t>(first)]) ++first;
    if (first > last) continue;
    while (shown[last] == row[static_cast<std::size_t>(last)]) --last;
    runs.push_back(
        CellRun{r, first, std::vector<ConsoleCell>(row.begin() + first, row.begin() + last + 1)});
    std::copy(row.begin() + first, row.begin() + last + 1, shown + first);
  }
  return runs;
}

std::vector<CellRun> ConsoleWindow::ShowTooSmall() {
  showingMessage_ = true;
  return Draw(TooSmallScreen(rows_, columns_));
}

}  // namespace qth
