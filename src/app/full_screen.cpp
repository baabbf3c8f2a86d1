#include <cstdio>
#include <string>

#include "console.h"
#include "program.h"
#include "shell.h"
#include "storage.h"
#include "terminal.h"

namespace qth {

int RunFullScreen() {
  std::string error;
  auto terminal = MakeSystemTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    Console console(*terminal);
    status = RunProgram(console, HomeStationFileName);
  }
  terminal.reset();  // gives the terminal back as it was
  return status;
}

}  // namespace qth
