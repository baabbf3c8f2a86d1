# Signals that end the program do so at once, without the exit sweep, and
# give the terminal back; faults are passed on after the terminal is restored.
. "$(dirname "$0")/lib.sh"
while read -r signal status; do
  e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"
  e2e_signal "$signal"
  e2e_expect_eq "$(e2e_wait_exit)" "$status" "exit status after SIG$signal"
  e2e_wait_for "$E2E_BEFORE_TEXT" 1
  e2e_wait_gone "ESC at any time to quit"
  e2e_expect_modes_restored
done <<'SIGNALS'
TERM 143
HUP 129
INT 130
SEGV 139
ABRT 134
QUIT 131
SIGNALS
e2e_pass
