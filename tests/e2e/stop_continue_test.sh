# Stopped by a signal (SIGTSTP, or SIGTTIN and SIGTTOU sent with kill, which
# it answers by giving the terminal back first, its own screen left; or
# SIGSTOP, which it cannot answer), the program leaves the terminal to the
# shell; continued in the foreground with `fg` it
# takes the terminal back: its own modes, and the whole screen drawn again
# over what the shell wrote. Continued in the background with
# `bg` it leaves the terminal to the shell until `fg`.
. "$(dirname "$0")/lib.sh"

screen_seen_is() { [ "$(e2e_screen_seen)" == "$1" ]; }
modes_are() { [ "$(e2e_modes)" == "$1" ]; }

e2e_start_shell
e2e_shell_start "$1"
e2e_wait_for "ESC at any time to quit"
menu=$(e2e_screen_seen)
program_modes=$(e2e_modes)

back_in_the_foreground() {  # WHAT
  e2e_shell_line fg
  e2e_poll "the menu drawn again after $1" screen_seen_is "$menu"
  e2e_poll "the program's modes after $1" modes_are "$program_modes"
}

alternate_screen() { e2e_tmux display-message -p -t e2e '#{alternate_on}'; }
for signal in TSTP STOP TTIN TTOU; do
  e2e_signal "$signal"
  e2e_wait_for "Stopped"
  if [ "$signal" != STOP ]; then
    e2e_expect_eq "$(alternate_screen)" 0 "the program's own screen after SIG$signal"
  fi
  back_in_the_foreground "SIG$signal and fg"
done

e2e_signal STOP
e2e_wait_for "Stopped"
e2e_shell_line bg
e2e_shell_line "stty -g > '$E2E_DIR/modes.bg'; echo shell-\$((6 * 7))"
e2e_wait_for "shell-42"
e2e_contains '$ bg' || e2e_fail "the program took the shell's screen in the background"
e2e_expect_eq "$(cat "$E2E_DIR/modes.bg")" "$(cat "$E2E_DIR/modes.before")" "the shell's modes after bg"
back_in_the_foreground "bg and fg"

# Ctrl+C is an ordinary key again: the menu refuses it with the bell.
e2e_keys C-c
e2e_wait_bells 1
e2e_expect_eq "$(e2e_program_gone && echo ended || echo running)" running "the program after Ctrl+C"
e2e_keys Escape
e2e_shell_end
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_expect_modes_restored
e2e_pass
