// The command line: locators, centres and paths for scripts and logs, from
// the same core as the full screen and to the same digits. Needs no
// terminal, and never writes the home station file.
#pragma once

#include <iosfwd>

namespace qth {

// How numbers are read, computed and printed. The short routes
// (std::from_chars, the double-precision path with its error bound, the
// masks' short rounding) give the same digits as the general ones (strtof
// as the entry form reads, the path in extended precision throughout, the
// exact decimal expansion); the general ones alone are the yardstick the
// short ones are measured against.
struct NumberRoutes {
  bool shortRoutes = true;
};

// argv[0] is the program; the rest are the command and its words. Returns
// the exit status: 0 done, 1 a query that cannot be answered, 2 a usage
// error. Results go to `out`, messages to `err`.
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, NumberRoutes routes = {});

}  // namespace qth
