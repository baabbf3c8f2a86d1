// A console on a scripted terminal, with the keys of a case typed one per wait.
#pragma once

#include <string_view>

#include "console.h"
#include "entry.h"
#include "scripted_terminal.h"

namespace qth::testing_support {

// '\x01' in a script stands for F1, a key that gives no character.
inline void Script(ScriptedTerminal& term, std::string_view keys) {
  for (char ch : keys) {
    if (ch == '\x01') {
      term.Press(ExtendedKey(scan::F1));
    } else {
      term.Type(std::string_view(&ch, 1));
    }
  }
}

struct EntryFixture {
  ScriptedTerminal term;
  Console console{term};
  EntryFields fields;

  EntryFixture() { console.SetViewport(9, 23); }

  // Beeps queue behind one another; letting the clock run sounds them all.
  int BeepsHeard() {
    console.Pause(Millis{5000});
    return term.Beeps();
  }
};

}  // namespace qth::testing_support
