# The Windows build under wine: keys it refuses sound the bell, whether
# they are characters, function keys, Alt with a letter or Home in the
# xterm form wine reads; Ctrl+C, which the pane's terminal turns into a
# signal before wine's console sees a key, is no end to the run; Esc
# ends the run at once with status 0 and the terminal's modes as they were.
. "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
bells=0
refuse() {
  "$@"
  bells=$((bells + 1))
  e2e_wait_bells $bells
}
refuse e2e_type 9
refuse e2e_keys F1
refuse e2e_keys F12
refuse e2e_keys M-x
refuse e2e_bytes 1b 5b 48
e2e_keys C-c
e2e_contains "ESC at any time to quit" || e2e_fail "the menu went away"
e2e_type 2
e2e_wait_for "Locators must be entered"
e2e_type jj0
e2e_wait_for "JJ0"
e2e_keys BSpace
e2e_wait_gone "JJ0"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_expect_modes_restored
e2e_pass
