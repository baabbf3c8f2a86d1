# As the first process of a PID namespace (a container's init) the program
# is immune to the signals it sends itself: a fatal signal must still end it
# with the terminal given back, not leave it running in restored modes.
. "$(dirname "$0")/lib.sh"

namespace="unshare --pid --fork --mount-proc"
if ! $namespace true 2>/dev/null; then
  echo "note: no PID namespace here; nothing to check" >&2
  e2e_pass
fi
cat >"$E2E_DIR/no_room" <<'SCRIPT'
ulimit -f 0
exec "$@"
SCRIPT

E2E_WRAPPER="$namespace bash $E2E_DIR/no_room"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 5
e2e_wait_for "HOME STATION" 9
e2e_type $'\r\r\rN\r\r\rE'
e2e_wait_for "<S> store this data on disc" 24
e2e_type S
e2e_expect_eq "$(e2e_wait_exit)" $((128 + $(kill -l XFSZ))) "exit status"
e2e_expect_modes_restored
e2e_pass
