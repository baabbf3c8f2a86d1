# Without a terminal on standard input or output the program says so in one
# line on standard error and ends with status 1, touching neither the
# terminal it may have on the other side nor the working directory.
. "$(dirname "$0")/lib.sh"
message="qthgrids: standard input and output must be a terminal"

error=$("$1" </dev/null 2>&1 >/dev/null)
e2e_expect_eq "$?" 1 "status with neither a terminal"
e2e_expect_eq "$error" "$message" "message with neither a terminal"

# The other side is the pane's terminal; the wrapper gets the program as $1.
while read -r case redirection; do
  rm -f "$E2E_DIR"/{stdout,stderr}
  printf 'exec 2>"%s/stderr"\n%s\n' "$E2E_DIR" "$redirection" >"$E2E_DIR/wrap.sh"
  E2E_WRAPPER="bash '$E2E_DIR/wrap.sh'" e2e_start "$1"
  e2e_expect_eq "$(e2e_wait_exit)" 1 "status, $case"
  e2e_expect_eq "$(cat "$E2E_DIR/stderr")" "$message" "standard error, $case"
  e2e_expect_eq "$(cat "$E2E_DIR/stdout" 2>/dev/null)" "" "standard output, $case"
  e2e_expect_eq "$(e2e_screen)" "$E2E_BEFORE_TEXT" "the pane, $case"
  e2e_expect_modes_restored
  e2e_expect_eq "$(ls -A "$E2E_WORK")" "" "files made, $case"
done <<CASES
stdin_from_dev_null   exec "\$1" </dev/null
stdin_from_a_pipe     echo 1 | "\$1"
stdout_to_a_file      exec "\$1" >"$E2E_DIR/stdout"
stdout_to_a_pipe      "\$1" | cat >"$E2E_DIR/stdout"; exit "\${PIPESTATUS[0]}"
CASES
e2e_pass
