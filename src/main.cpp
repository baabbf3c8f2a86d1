#include <clocale>
#include <cstdio>
#include <string>

#include "console.h"
#include "shell.h"
#include "storage.h"

int main() {
  std::string error;
  auto terminal = qth::MakeTtyTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Numbers are read and written with a decimal point whatever the user's
  // locale says, or "12.5" would stop at the 12 under a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  int status = 0;
  {
    qth::Console console(*terminal);
    try {
      status = qth::RunProgram(console, qth::HomeStationFileName);
    } catch (const qth::ProgramExit& exit) {
      status = exit.status;
    }
  }
  terminal.reset();  // gives the terminal back as it was
  return status;
}
