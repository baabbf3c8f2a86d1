// Runs a screen on a scripted terminal with the shell's run-again prompt.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "screens.h"
#include "scripted_terminal.h"

namespace qth {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    console.CreditLine = "credit";
    console.StatusText = console.CreditLine;
    session.RunAgainPrompt = [this] {
      ++runAgainPrompts;
      console.ShowStatus("<RETURN> run again  <ANY OTHER KEY> menu");
      bool again = console.WaitKey() == "\r";
      console.ShowCreditLine();
      return again;
    };
    console.ScreenTitle = "title";
    console.DrawTitleBar();
    console.DrawStatusLine();
  }

  // Runs a screen; false when it was still waiting for keys at the end.
  template <typename Screen>
  bool Run(Screen screen) {
    try {
      screen(session);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // Every beep asked for so far, the ones still waiting their turn included.
  int BeepsHeard() {
    try {
      console.WaitKey();
    } catch (const ScriptExhausted&) {
    }
    return term.Beeps();
  }
  std::string Row(int row, int column = 1, int length = 80) {
    return term.Screen().Text(row, column, length);
  }
  void StoreHome(const char* locator, float latDeg, float latMin, char ns, float lonDeg,
                 float lonMin, char ew) {
    HomeStation& h = session.Home;
    h.Known = true;
    h.LatDegrees = latDeg;
    h.LatMinutes = latMin;
    h.LatHemisphere = std::string(1, ns);
    h.LonDegrees = lonDeg;
    h.LonMinutes = lonMin;
    h.LonHemisphere = std::string(1, ew);
    h.Locator = locator;
    h.OnDisc = true;
  }

  ScriptedTerminal term;
  Console console{term};
  Session session{console};
  int runAgainPrompts = 0;
};

inline std::string Padded(std::string text) {
  return text.append(80 - text.size(), ' ');
}

}  // namespace qth
