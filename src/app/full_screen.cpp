#include <cstdio>
#include <string>

#include "console.h"
#include "program.h"
#include "shell.h"
#include "storage.h"
#include "terminal.h"
#include "turn.h"

namespace qth {
namespace {

// Each key makes a connection of its own, so the screens start whether or
// not rotctld is there yet, and every failure is told on the screen.
AntennaTurn TurnerFor(const ScreenRotator& rotator) {
  return [rotator](int bearing, bool longPath) -> std::string {
    try {
      RotatorClient client(rotator.address);
      std::string line =
          TurningLine(TurnAntenna(client, bearing, longPath, rotator.range), "", rotator.address);
      line.front() = 'T';
      return line + ".";
    } catch (const RotatorError& error) {
      return error.what();
    }
  };
}

}  // namespace

int RunFullScreen(const std::optional<ScreenRotator>& rotator) {
  std::string error;
  auto terminal = MakeSystemTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    Console console(*terminal);
    status =
        RunProgram(console, HomeStationFileName, rotator ? TurnerFor(*rotator) : AntennaTurn{});
  }
  terminal.reset();  // gives the terminal back as it was
  return status;
}

}  // namespace qth
