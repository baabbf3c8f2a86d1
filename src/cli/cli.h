// The command line: locators, centres and paths for scripts and logs, from
// the same core as the full screen and to the same digits. Needs no
// terminal, and never writes the home station file.
#pragma once

#include <iosfwd>

#include "numbers.h"

namespace qth {

// argv[0] is the program; the rest are the command and its words. Returns
// the exit status: 0 done, 1 a query that cannot be answered, 2 a usage
// error. Results go to `out`, messages to `err`.
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, Arithmetic arithmetic = Arithmetic::Shortcuts);

}  // namespace qth
