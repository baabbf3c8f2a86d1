// The screen model turned into the bytes that make a terminal show it. Only
// cells that would look different to a person are sent, with the terminal's
// own ways of saying more in fewer bytes (erase to the end of the line,
// repeat, erase with the background colour). Nothing here touches a
// terminal, so what is sent can be checked byte by byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console.h"

namespace qth {

// What a terminal can do, as its terminfo entry says. Parameterised strings
// are kept as terminfo writes them and expanded when sent.
struct TermCaps {
  std::string cup, hpa, vpa, cuf, cub, cud, cuu, ech, rep;
  std::string setaf, setab, setf, setb;
  std::string cr, el, clear, sgr0, bold, dim, rev, smacs, rmacs, acsc;
  std::string smcup, rmcup, enacs, cnorm;
  bool bce = false;     // erasing fills with the current background colour
  bool direct = false;  // colours may be given by their red, green and blue
  bool am = false;      // writing the last column moves to the next row
  bool xenl = false;    // ... only with the next character
  int colours = 0;
  int rowCount = 24, columnCount = 80;  // the size terminfo or LINES and COLUMNS give
  bool utf8 = false;                    // characters are sent in UTF-8
};

// Reads the terminfo entry of `term` (of $TERM when empty), its size taken
// from `fd`, the environment or the entry; nullopt when there is no entry.
std::optional<TermCaps> ReadTermCaps(const std::string& term, bool utf8, int fd);
// What the user's environment adds: `noColour` (NO_COLOR's value, set to
// anything or null) asks for no colour at all, and `colourTerm` (COLORTERM's)
// of truecolor or 24bit says that a terminal with colours takes them by
// value.
void FollowColourWishes(TermCaps& caps, const char* colourTerm, const char* noColour);
// A parameterised capability with its parameters filled in; empty when the
// terminal lacks it.
std::string ExpandCap(const std::string& cap, int first, int second = 0);

// A colour as the terminal is told it: by its own number, 0 to 7 as ANSI
// orders them, 8 to 15 their bright forms and from 16 the 256-colour cube
// and grey ramp; or by value, DirectColour with the red, green and blue
// below it. DefaultColour is the terminal's own.
using TermColour = std::uint32_t;
inline constexpr TermColour DirectColour = 0x1000000;
inline constexpr TermColour DefaultColour = 0xffffffff;
enum LookAttribute : std::uint8_t { Bold = 1, Dim = 2, Reverse = 4, Acs = 8 };

// One cell as the terminal shows it, with what a person cannot see left
// out: a blank has no foreground colour and no weight.
struct Look {
  char32_t glyph = U' ';  // Unicode; with Acs a character of the line-drawing set
  TermColour fg = DefaultColour, bg = DefaultColour;
  std::uint8_t attributes = 0;
  friend bool operator==(const Look&, const Look&) = default;
};

// How this terminal shows a cell of the model. A block is a blank on the
// block's colour, so that no font can leave a gap; where that colour cannot
// be a background, the glyph on the nearest colour that can.
Look LookOf(const Cell& cell, const TermCaps& caps);

class Renderer {
 public:
  explicit Renderer(TermCaps caps);

  const TermCaps& Caps() const { return caps_; }
  // The terminal now has this size and shows nothing known. Any size will
  // do: what is kept of it is bounded by the screen model's.
  void Resize(int rows, int columns);
  // The bytes that make the terminal show `model` in its top left corner,
  // and beyond it blanks as erasing with a black pen leaves them (black
  // where erasing keeps the pen's colour, the terminal's own elsewhere).
  // Afterwards the cursor stands anywhere. Ends any moment begun.
  std::string Draw(const ScreenModel& model);
  // A step of a moment: the steps a program draws between two moments a
  // person can see (a pause, a wait for a key) are held, and Finish gives
  // the bytes for all of them, or those of the frame they end in drawn at
  // once, whichever are fewer.
  void Step(const ScreenModel& model);
  std::string Finish();
  // The bytes that end any moment begun and put the cursor at (row,
  // column) with the colours of the model's cell there ready, for the key
  // that will most likely be echoed there.
  std::string Settle(const ScreenModel& model, int row, int column);

  // What the terminal shows and where its cursor and pen stand. Only the
  // model's rows are kept, and its columns and one more: that one stands
  // for every column beyond, which erasing to the end of a row reaches.
  // Whatever lies beyond the rows and columns kept is cleared once and
  // never written again.
  struct Canvas {
    int rows = 0, columns = 0;              // kept
    int windowRows = 0, windowColumns = 0;  // the terminal's
    bool beyondCleared = false;             // what lies beyond the cells kept is blank
    std::vector<Look> cells;
    Look pen;
    bool penKnown = false;
    int acs = -1;             // the line-drawing set: 1 chosen, 0 not, -1 not known
    int row = 0, column = 0;  // 0: not known
    std::string out;
  };

 private:
  std::string DrawNow(const ScreenModel& model);

  TermCaps caps_;
  Canvas canvas_;
  // The moment begun: what the terminal showed before its first step, the
  // bytes of its steps and the frame it has come to.
  std::optional<Canvas> momentStart_;
  std::string steps_;
  ScreenModel momentFrame_;
};

}  // namespace qth
