// A plain ncursesw program drawing the screens that screen_dump wrote: the
// menu, then on 6 the first information page and on x each next one and
// the menu again; Esc ends it. scripts/bench-screen measures it beside the
// program. Usage: ncurses_peer FILE
#include <curses.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int Rows = 25, Columns = 80;
constexpr int Escape = 27;

struct Cell {
  wchar_t ch;
  int fg, bg;
};
using Screen = std::vector<Cell>;

std::vector<Screen> ReadScreens(const char* name) {
  std::vector<Screen> screens;
  std::FILE* in = std::fopen(name, "rb");
  if (!in) return screens;
  unsigned char bytes[6];
  Screen screen;
  while (std::fread(bytes, 1, sizeof bytes, in) == sizeof bytes) {
    auto code = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                           static_cast<std::uint32_t>(bytes[3]) << 24);
    screen.push_back(Cell{static_cast<wchar_t>(code), bytes[4], bytes[5]});
    if (screen.size() == static_cast<std::size_t>(Rows * Columns)) {
      screens.push_back(std::move(screen));
      screen.clear();
    }
  }
  std::fclose(in);
  return screens;
}

// The PC's colours in curses' numbers: brown is dark yellow, and the bright
// ones are their own colours where the terminal has sixteen, bold elsewhere.
constexpr short CursesOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

attr_t AttributesFor(int fg, int bg) {
  static std::map<std::pair<int, int>, short> pairs;
  bool sixteen = COLORS >= 16;
  int shownFg = sixteen ? fg : fg & 7;
  auto found = pairs.find({shownFg, bg});
  short pair;
  if (found != pairs.end()) {
    pair = found->second;
  } else {
    pair = static_cast<short>(pairs.size() + 1);
    init_pair(pair, static_cast<short>(CursesOfPc[fg & 7] + (fg >= 8 && sixteen ? 8 : 0)),
              CursesOfPc[bg & 7]);
    pairs[{shownFg, bg}] = pair;
  }
  return static_cast<attr_t>(COLOR_PAIR(pair)) | (fg >= 8 && !sixteen ? A_BOLD : A_NORMAL);
}

// Each row as runs of one colour, the way a program writes its text.
void Draw(const Screen& screen) {
  for (int row = 0; row < Rows && row < LINES; ++row) {
    int column = 0;
    while (column < Columns) {
      const Cell& first = screen[static_cast<std::size_t>(row * Columns + column)];
      std::vector<wchar_t> text;
      int end = column;
      while (end < Columns) {
        const Cell& cell = screen[static_cast<std::size_t>(row * Columns + end)];
        if (cell.fg != first.fg || cell.bg != first.bg) break;
        text.push_back(cell.ch);
        ++end;
      }
      text.push_back(0);
      attrset(AttributesFor(first.fg, first.bg));
      // The last cell of the last row would scroll the screen.
      int length = end - column - (row == LINES - 1 && end == Columns ? 1 : 0);
      mvaddnwstr(row, column, text.data(), length);
      column = end;
    }
  }
  move(Rows - 1 < LINES ? 19 : 0, 0);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ncurses_peer FILE\n");
    return 2;
  }
  std::vector<Screen> screens = ReadScreens(argv[1]);
  if (screens.size() < 4) {
    std::fprintf(stderr, "ncurses_peer: %s holds no screens of option 6\n", argv[1]);
    return 1;
  }
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  std::size_t shown = 0;
  Draw(screens[shown]);
  for (;;) {
    int key = getch();
    if (key == Escape || key == ERR) break;
    if ((shown == 0 && key == '6') || (shown > 0 && key == 'x')) {
      shown = (shown + 1) % 4;
      Draw(screens[shown]);
    }
  }
  endwin();
  return 0;
}
