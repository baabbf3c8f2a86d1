# Signals that end the program do so at once, without the exit sweep, and
# give the terminal back (every signal whose default would end it leaving
# the terminal raw); faults are passed on after the terminal is restored.
# A form left half typed, or a station entered but not yet stored, is simply
# dropped: the home station file stays as it was.
. "$(dirname "$0")/lib.sh"

ends_cleanly() {  # SIGNAL STATUS TEXT-OF-THE-PROGRAM'S-SCREEN
  e2e_signal "$1"
  e2e_expect_eq "$(e2e_wait_exit)" "$2" "exit status after SIG$1"
  e2e_wait_for "$E2E_BEFORE_TEXT" 1
  e2e_wait_gone "$3"
  e2e_expect_modes_restored
}

while read -r signal status; do
  e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"
  ends_cleanly "$signal" "$status" "ESC at any time to quit"
done <<'SIGNALS'
TERM 143
HUP 129
INT 130
USR1 138
USR2 140
ALRM 142
VTALRM 154
PROF 155
PWR 158
IO 157
STKFLT 144
RTMIN 162
RTMAX 192
PIPE 141
SEGV 139
ABRT 134
QUIT 131
SIGNALS

e2e_home_station_file 37 48 0 S 144 58 0 E QF22LE >"$E2E_DIR/home.dat"
E2E_BEFORE_START="cp '$E2E_DIR/home.dat' QTHGR30.DAT"
while read -r signal status; do
  # Option 1, the latitude minutes typed in part.
  e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"
  e2e_type 1
  e2e_wait_for "STATION LOCATION" 9
  e2e_type $'37\r4'
  e2e_wait_for "Minutes      4_" 12
  ends_cleanly "$signal" "$status" "STATION LOCATION"

  # Option 5, a new station entered and the store prompt waiting.
  e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"
  e2e_type 5
  e2e_wait_for "<E> Enter new data" 24
  e2e_type e
  e2e_wait_for "HOME STATION" 9
  e2e_type $'51\r30\r0\rN0\r0\r0\rE'
  e2e_wait_for "Locator:                JO01AM" 20
  e2e_wait_for "<S> store this data on disc" 24
  ends_cleanly "$signal" "$status" "HOME STATION"
  cmp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the home station file after SIG$signal"
  e2e_expect_eq "$(ls -A "$E2E_WORK")" QTHGR30.DAT "the files left in the directory after SIG$signal"
done <<'SIGNALS'
TERM 143
HUP 129
PIPE 141
SIGNALS

# On the Linux console, which has no screen of the program's own to leave,
# the bell tuned to the beep gets its defaults back.
E2E_TERM=linux e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_signal PIPE
e2e_expect_eq "$(e2e_wait_exit)" 141 "exit status after SIGPIPE on the Linux console"
e2e_expect_modes_restored
bell_defaults_sent() { [[ $(e2e_output) == *$'\e[10]\e[11]'* ]]; }
e2e_poll "the console bell's defaults after SIGPIPE" bell_defaults_sent
e2e_pass
