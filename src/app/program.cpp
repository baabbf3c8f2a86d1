#include "program.h"

#include <iostream>

#include "cli.h"

namespace qth {

int RunQthgrids(const std::vector<std::string>& arguments) {
  if (arguments.size() <= 1) return RunFullScreen();
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // The streams' own buffers, not stdio's: the batch reads and writes in
  // blocks and can tell when its input would make it wait.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  return RunCommandLine(static_cast<int>(argv.size()), argv.data(), std::cin, std::cout, std::cerr);
}

}  // namespace qth
