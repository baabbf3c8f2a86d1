// The program between main() and the libraries: main() is the system's, one
// file a platform, and hands over the arguments as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rotator.h"

namespace qth {

// No arguments after the program's name, or only --rotator and --range:
// the full screen. Any other: the command line, which needs no terminal.
// Returns the exit status.
int RunQthgrids(const std::vector<std::string>& arguments);

// The rotator the full screen's distance screens turn, and its range where
// one was given.
struct ScreenRotator {
  RotatorAddress address;
  std::optional<RotatorRange> range;
};

// The full screen on the terminal or console the program was started in.
int RunFullScreen(const std::optional<ScreenRotator>& rotator);

}  // namespace qth
