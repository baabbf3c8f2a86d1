# The menu key 0 ends the program like Esc.
. "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 0
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status after key 0"
e2e_wait_for "$E2E_BEFORE_TEXT" 1
e2e_wait_gone "ESC at any time to quit"
e2e_expect_modes_restored
e2e_expect_eq "$(e2e_bells)" 0 "bells"
e2e_pass
