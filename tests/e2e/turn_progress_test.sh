# turn --wait on a terminal: the azimuth of Hamlib's dummy rotator, under
# Debian's real rotctld on a free loopback port, updated in place on one
# row below the turning line, which ends as the arrival.
. "$(dirname "$0")/lib.sh"
command -v rotctld >/dev/null && command -v rotctl >/dev/null || {
  echo "skipped: rotctld and rotctl are not installed (Debian's libhamlib-utils)"
  e2e_pass
}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rotctld -m 1 -T 127.0.0.1 -t "$port" &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; e2e_cleanup' EXIT
e2e_poll "rotctld to listen" rotctl -m 2 -r "127.0.0.1:$port" p

# From 0, JJ14's bearing of 26 degrees is a few seconds away.
printf 'exec "$1" turn JJ00 JJ14 --rotator 127.0.0.1:%s --wait\n' "$port" >"$E2E_DIR/turn.sh"
E2E_WRAPPER="bash $E2E_DIR/turn.sh" e2e_start "$1"
e2e_wait_for "turning to 26.0 degrees, the short path to JJ14, on 127.0.0.1:$port" 2
e2e_wait_for ", turning to 26.0" 3
e2e_wait_for ", arrived at 26.0" 3
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
[[ "$(e2e_row 3)" =~ ^azimuth\ 2[4-8]\.[0-9]\ degrees,\ arrived\ at\ 26\.0\ *$ ]] ||
  e2e_fail "the arrival in place of the progress"
e2e_expect_eq "$(e2e_row 4)" "" "nothing below the one progress row"
e2e_pass
