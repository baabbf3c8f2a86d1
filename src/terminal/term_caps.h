// What a terminal can do, read from its terminfo entry (terminfo.cpp): what
// the Unix adapter, its renderer and its palette go by.
#pragma once

#include <optional>
#include <string>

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
// A parameterised capability with its parameters filled in; empty when the
// terminal lacks it.
std::string ExpandCap(const std::string& cap, int first, int second = 0);

}  // namespace qth
