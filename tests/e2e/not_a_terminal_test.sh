# Without a terminal the program says so and ends with status 1.
program=$1
message=$("$program" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: status $status, expected 1"; exit 1; }
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] && [ -n "$message" ] ||
  { echo "FAIL: expected a one-line message, got: $message"; exit 1; }
exit 0
