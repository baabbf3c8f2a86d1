# The Windows build under wine in a window too small for the screen asks
# for a larger one, as the Unix build does, and Esc still ends it with 0.
. "$(dirname "$0")/lib.sh"
e2e_start "$1" 60 20
e2e_wait_for "Please make this window at least 80 columns by 24 rows."
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_expect_modes_restored
e2e_pass
