#include <cstdio>
#include <iostream>
#include <string>

#include "cli.h"
#include "console.h"
#include "shell.h"
#include "storage.h"
#include "terminal.h"

namespace {

int RunFullScreen() {
  std::string error;
  auto terminal = qth::MakeTtyTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    qth::Console console(*terminal);
    status = qth::RunProgram(console, qth::HomeStationFileName);
  }
  terminal.reset();  // gives the terminal back as it was
  return status;
}

}  // namespace

// No arguments: the full screen. Any argument: the command line, which
// needs no terminal.
int main(int argc, char** argv) {
  if (argc <= 1) return RunFullScreen();
  // The streams' own buffers, not stdio's: the batch reads and writes in
  // blocks and can tell when its input would make it wait.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  return qth::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}
