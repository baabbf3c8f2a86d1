# Without a console on standard input or output the Windows build says so in
# one line on standard error and ends with status 1, touching neither the
# console it may have on the other side nor the working directory.
. "$(dirname "$0")/lib.sh"
message="qthgrids: standard input and output must be a console"

while read -r case redirection; do
  rm -f "$E2E_DIR"/{stdout,stderr}
  printf 'exec 2>"%s/stderr"\n%s\n' "$E2E_DIR" "$redirection" >"$E2E_DIR/wrap.sh"
  E2E_WRAPPER="bash '$E2E_DIR/wrap.sh'" e2e_start "$1"
  e2e_expect_eq "$(e2e_wait_exit)" 1 "status, $case"
  e2e_expect_eq "$(cat "$E2E_DIR/stderr")" "$message" "standard error, $case"
  e2e_expect_eq "$(cat "$E2E_DIR/stdout" 2>/dev/null)" "" "standard output, $case"
  e2e_expect_modes_restored
  e2e_expect_eq "$(ls -A "$E2E_WORK")" "" "files made, $case"
done <<CASES
stdin_from_dev_null   exec wine "\$1" </dev/null
stdin_from_a_pipe     echo 1 | wine "\$1"
stdout_to_a_file      exec wine "\$1" >"$E2E_DIR/stdout"
stdout_to_a_pipe      wine "\$1" | cat >"$E2E_DIR/stdout"; exit "\${PIPESTATUS[0]}"
CASES
e2e_pass
