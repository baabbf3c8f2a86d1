// The command line with the general routines alone for reading and printing
// numbers: the yardstick scripts/bench-batch holds the program's output to.
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  return qth::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                             qth::Arithmetic::Reference);
}
