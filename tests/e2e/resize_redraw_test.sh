# Growing the window to 100x30 and shrinking it back to 80x25 redraws the
# screen as it was, at the menu and in a form with some input typed: the
# same text, colours and cursor. tmux alone keeps the top left of the pane
# when it shrinks, so the screen would look right without any redraw: each
# step waits for the program's own repaint in what it sends.
. "$(dirname "$0")/lib.sh"

bytes_sent() { e2e_output | wc -c; }
sent_since() { e2e_output | tail -c "+$(($1 + 1))" | grep -aq "73 and good DX"; }
# A repaint sends the status line again, row 24 of 24 drawn; after it only
# the cursor moves. Colours are compared at 80x25 only: at 100x30 there are
# more cells.
repainted_as_before() {  # BYTES-SENT-BEFORE TEXT CURSOR [SEEN]
  sent_since "$1" && [ "$(e2e_screen)" == "$2" ] && [ "$(e2e_cursor)" == "$3" ] &&
    { [ -z "${4:-}" ] || [ "$(e2e_screen_seen)" == "$4" ]; }
}

# A cell's colours as a person sees them: one colour for a block or a blank.
seen_colours() {
  local colour
  colour=$(e2e_seen_colour "$1" "$2")
  if [ -n "$colour" ]; then echo "$colour"; else e2e_cell_colours "$1" "$2"; fi
}

# Cells whose colours must survive the round trip, as "ROW COL" pairs.
round_trip() {
  local text seen cursor cells=("$@") colours=() i sent
  text=$(e2e_screen)
  seen=$(e2e_screen_seen)
  cursor=$(e2e_cursor)
  for i in "${cells[@]}"; do colours+=("$(seen_colours $i)"); done
  # At 100x30 the screen stands in the top left and the rest is blank,
  # which the capture drops: the text is the same.
  sent=$(bytes_sent)
  e2e_resize 100 30
  e2e_poll "the screen repainted at 100x30" repainted_as_before "$sent" "$text" "$cursor"
  sent=$(bytes_sent)
  e2e_resize 80 25
  e2e_poll "the screen repainted at 80x25" repainted_as_before "$sent" "$text" "$cursor" "$seen"
  for i in "${!cells[@]}"; do
    e2e_expect_eq "$(seen_colours ${cells[$i]})" "${colours[$i]}" "colours at ${cells[$i]}"
  done
}

e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_poll "the first screen in what was sent" sent_since 0
e2e_expect_eq "$(e2e_cell_colours 2 7)" "14 6" "title colours before"
round_trip "2 7" "11 26" "11 29" "10 57" "19 26" "24 1"

e2e_type 1
e2e_wait_for "STATION LOCATION" 9
e2e_type $'37\r4'
e2e_wait_for "Minutes      4_" 12
round_trip "11 25" "12 25" "12 26" "13 12" "24 1"

# The form goes on with the digits typed before.
e2e_type $'8\r0\rS144\r58\r0\rE'
e2e_wait_for "Locator:                QF22LE" 20
e2e_expect_eq "$(e2e_text 12 1 26)" "           Minutes      48" "latitude minutes"
e2e_expect_eq "$(e2e_bells)" 0 "bells"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_pass
