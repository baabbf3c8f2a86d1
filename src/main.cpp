#include <cstdio>
#include <string>

#include "console.h"
#include "shell.h"
#include "storage.h"
#include "terminal.h"

int main() {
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
