# Keys as some terminals send them, and row 25 left alone: the keypad's
# Enter sent as a line feed is RETURN, Alt+Esc sent as two Escs is an
# ordinary key that the menu refuses with the bell, and the program never
# paints row 25, whatever the terminal type.
. "$(dirname "$0")/lib.sh"

for term in tmux-256color screen xterm-256color; do
  E2E_TERM=$term e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"
  e2e_expect_eq "$(e2e_screen_escapes | sed -n 25p)" "" "row 25 at the menu on $term"
  e2e_keys Escape
  e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status on $term"
done

e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_bytes 1b 1b
e2e_wait_bells 1
e2e_expect_eq "$(e2e_text 17 25 31)" " ESC at any time to quit       " "the menu after Alt+Esc"

e2e_type 1
e2e_wait_for "STATION LOCATION" 9
for part in 37 48 0; do
  e2e_type "$part"
  e2e_bytes 0a
done
e2e_type S
for part in 144 58 0; do
  e2e_type "$part"
  e2e_bytes 0a
done
e2e_type E
e2e_wait_for "Locator:                QF22LE" 20
e2e_expect_eq "$(e2e_screen_escapes | sed -n 25p)" "" "row 25 after a result"
e2e_wait_for "<RETURN> run again  <ANY OTHER KEY> menu" 24
e2e_bytes 0a
e2e_wait_gone "QF22LE" 20
e2e_wait_for "STATION LOCATION" 9
e2e_expect_eq "$(e2e_bells)" 1 "bells: Alt+Esc's alone"

e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_pass
