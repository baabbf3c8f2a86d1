# The screen on terminals other than a UTF-8 xterm: solid bars without
# UTF-8, bright colours as bold with eight colours, and the Linux console's
# bell tuned to the beep and given back; a terminal that cannot place the
# cursor is refused with one line and status 1.
. "$(dirname "$0")/lib.sh"

E2E_LOCALE=C e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_expect_eq "$(e2e_row 1)" "" "the bar drawn as blanks (the capture drops trailing blanks)"
e2e_expect_eq "$(e2e_seen_colour 1 1 80)" 6 "the bar's blanks are brown"
e2e_expect_eq "$(e2e_seen_colour 10 57 2)" 0 "the shadow's blanks are black"
e2e_expect_eq "$(e2e_cell_colours 2 7)" "14 6" "title yellow on brown"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status without UTF-8"

E2E_TERM=screen e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_expect_eq "$(e2e_cell_colours 2 7)" "14 6" "title bright yellow, as bold, on brown"
e2e_expect_eq "$(e2e_cell_colours 11 29)" "7 6" "label white on brown"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status with eight colours"

E2E_TERM=linux e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
[[ $(e2e_output) == *$'\e[10;1500]\e[11;110]'* ]] || e2e_fail "the console bell is not tuned"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status on the Linux console"
bell_defaults_sent() { [[ $(e2e_output) == *$'\e[10]\e[11]'* ]]; }
e2e_poll "the console bell's defaults" bell_defaults_sent

E2E_TERM=dumb e2e_start "$1"
e2e_expect_eq "$(e2e_wait_exit)" 1 "exit status on a terminal without cursor addressing"
e2e_wait_for 'terminal type "dumb" cannot place the cursor'
e2e_expect_modes_restored
e2e_pass
