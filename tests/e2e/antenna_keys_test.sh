# The distance screens' antenna keys on the real program against the tests'
# scripted rotctld: T turns to the bearing shown, L to the long path's, the
# outcome below the results, the prompt waiting on; a rotator named by
# QTHGRIDS_ROTATOR that is not there is told, and the screen goes on.
. "$(dirname "$0")/lib.sh"
rotctld=$2
[ -x "$rotctld" ] || e2e_fail "no scripted rotctld at $rotctld"

# A rotator asked in signed degrees, standing at 0.
"$rotctld" "$E2E_DIR/port" "$E2E_DIR/received" 0.00 -180.00 180.00 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; e2e_cleanup' EXIT
# Option 4's path, shown once the locators are typed.
from_jo65_to_fn31() {
  e2e_wait_for "Locator:                ______" 11
  e2e_type $'JO65\r'
  e2e_wait_for "DX STATION" 9
  e2e_type FN31pr
}

e2e_poll "the scripted rotctld to listen" test -s "$E2E_DIR/port"
port=$(cat "$E2E_DIR/port")
printf 'exec "$1" --rotator 127.0.0.1:%s\n' "$port" >"$E2E_DIR/with-rotator.sh"
E2E_WRAPPER="bash $E2E_DIR/with-rotator.sh" e2e_start "$1"
e2e_wait_for "ESC at any time to quit"

e2e_type 4
from_jo65_to_fn31
e2e_wait_for "GREAT CIRCLE BEARING" 21
e2e_wait_for "<RETURN> run again  <T> turn short path  <L> long path  <ANY OTHER KEY> menu" 24
results=$(e2e_row 22)
e2e_expect_eq "$(e2e_text 22 52 13)" "293.0 degrees" "bearing"

e2e_type T
e2e_wait_for "Turning to -67.0 degrees (bearing 293.0), the short path, on 127.0.0.1:$port." 23
e2e_type l
e2e_wait_for "Turning to 113.0 degrees, the long path, on 127.0.0.1:$port." 23
e2e_expect_eq "$(e2e_row 22)" "$results" "the results kept"
expected=$(printf '\\dump_caps\np\nP -67.0 0.00\n\\dump_caps\np\nP 113.0 0.00\n')
received() { [ "$(cat "$E2E_DIR/received" 2>/dev/null)" = "$expected" ]; }
e2e_poll "the rotator to have been sent both turns" received

# RETURN still runs the option again, and any other key returns to the menu.
e2e_wait_for "<L> long path" 24
e2e_keys Enter
from_jo65_to_fn31
e2e_wait_for "<T> turn short path" 24
e2e_type x
e2e_wait_for "ESC at any time to quit"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"

# Nothing listening where QTHGRIDS_ROTATOR points.
free=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
E2E_WRAPPER="env QTHGRIDS_ROTATOR=127.0.0.1:$free" e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 4
from_jo65_to_fn31
e2e_wait_for "<T> turn short path" 24
e2e_type t
e2e_wait_for "Nothing is listening on 127.0.0.1:$free, where rotctld was looked for." 23
e2e_type x
e2e_wait_for "ESC at any time to quit"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_pass
