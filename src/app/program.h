// The program between main() and the libraries: main() is the system's, one
// file a platform, and hands over the arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace qth {

// No arguments after the program's name: the full screen. Any: the command
// line, which needs no terminal. Returns the exit status.
int RunQthgrids(const std::vector<std::string>& arguments);

// The full screen on the terminal or console the program was started in.
int RunFullScreen();

}  // namespace qth
