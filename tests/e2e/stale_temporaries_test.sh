# Temporaries left behind are judged by whether a running program holds
# them, not by process ids, which a container hands out again and again:
# each run is process 2 of a fresh PID namespace, under a small init as in a
# container. A first run dies in the middle of a store (no room for a byte:
# SIGXFSZ) and leaves its temporary; the next start removes it, but keeps
# one that a live process holds locked, and a file that is none of the
# program's.
. "$(dirname "$0")/lib.sh"

namespace="unshare --pid --fork --mount-proc"
if ! $namespace true 2>/dev/null; then
  echo "note: no PID namespace here; the runs keep their own process ids" >&2
  namespace=""
fi
# The container's first process: it runs the program as its child and waits.
cat >"$E2E_DIR/init" <<'SCRIPT'
"$@"
exit $?
SCRIPT
cat >"$E2E_DIR/no_room" <<'SCRIPT'
ulimit -f 0
exec "$@"
SCRIPT

holder=""
stop_holder() { [ -z "$holder" ] || kill "$holder" 2>/dev/null; }
trap 'stop_holder; e2e_cleanup' EXIT

in_work() { ls -A "$E2E_WORK" | sort | tr '\n' ' '; }
store_origin() {
  e2e_type 5
  e2e_wait_for "HOME STATION" 9
  e2e_type $'\r\r\rN\r\r\rE'
  e2e_wait_for "<S> store this data on disc" 24
  e2e_type S
}

E2E_WRAPPER="$namespace bash $E2E_DIR/init bash $E2E_DIR/no_room"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
store_origin
e2e_expect_eq "$(e2e_wait_exit)" $((128 + $(kill -l XFSZ))) "exit status of the run that had no room"
stale=$(ls -A "$E2E_WORK" | grep -vx QTHGR30.DAT)
[ "$(printf '%s\n' "$stale" | wc -l)" -eq 1 ] && [ -n "$stale" ] ||
  e2e_fail "expected one temporary left behind, found: $(in_work)"

# One of the same form held by a live process, as a running store holds its own.
held=${stale%??????}Held00
(
  exec 9>>"$E2E_WORK/$held"
  flock 9 && exec sleep infinity
) &
holder=$!
locked() { ! flock -n "$E2E_WORK/$held" true; }
e2e_poll "the lock on $held" locked
echo "not the program's" >"$E2E_WORK/QTHGR30.DAT.notes"

E2E_WRAPPER="$namespace bash $E2E_DIR/init"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
expected=$(printf '%s\n' QTHGR30.DAT QTHGR30.DAT.notes "$held" | sort | tr '\n' ' ')
e2e_expect_eq "$(in_work)" "$expected" "the files after the start"
store_origin
e2e_wait_for "Home station location data has been saved." 22
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_expect_eq "$(in_work)" "$expected" "the files after the store"
e2e_pass
