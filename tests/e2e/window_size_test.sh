# Resizing redraws; a window too small shows a message and holds the keys
# until it is large enough again, at the menu and in the middle of a form.
. "$(dirname "$0")/lib.sh"
form_as_it_was() { e2e_screen_is "$form" && [ "$(e2e_cursor)" == "$cursor" ]; }
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"

e2e_resize 100 30
e2e_wait_for "ESC at any time to quit"
e2e_expect_eq "$(e2e_text 2 7 8)" "QTHGRIDS" "title after growing"
e2e_expect_eq "$(e2e_text 11 25 31)" " 1  Lat/Long to Locator        " "option 1 after growing"
e2e_expect_eq "$(e2e_cell_colours 11 26)" "14 6" "option number colours after growing"

e2e_resize 70 20
e2e_wait_for "at least 80 columns by 24 rows"
e2e_wait_gone "ESC at any time to quit"
e2e_resize 80 24
e2e_wait_for "ESC at any time to quit"
e2e_expect_eq "$(e2e_text 2 7 8)" "QTHGRIDS" "the menu back at 80x24"
e2e_wait_gone "at least 80 columns by 24 rows"

e2e_resize 79 24
e2e_wait_for "at least 80 columns by 24 rows"
e2e_type 6  # waits while the window is too small
e2e_resize 80 24
e2e_wait_for "FEATURES"
e2e_expect_eq "$(e2e_text 2 34 12)" "Program Info" "the held key ran option 6"

e2e_type xxx  # the three pages
e2e_wait_for "ESC at any time to quit"

# In option 1 with the latitude minutes typed in part, the message hides the
# form (tmux keeps only the message), growing brings it back as it was, and
# keys typed while the window is small fill the form in.
e2e_type 1
e2e_wait_for "STATION LOCATION" 9
e2e_type $'37\r4'
e2e_wait_for "Minutes      4_" 12
form=$(e2e_screen)
cursor=$(e2e_cursor)
field=$(e2e_cell_colours 12 25)
e2e_resize 70 20
e2e_wait_for "at least 80 columns by 24 rows"
e2e_wait_gone "STATION LOCATION"
e2e_resize 80 25
e2e_poll "the form and its cursor as they were" form_as_it_was
e2e_expect_eq "$(e2e_cell_colours 12 25)" "$field" "the field's colours"
e2e_resize 70 20
e2e_wait_for "at least 80 columns by 24 rows"
e2e_type $'8\r0\rS144\r58\r0\rE'
e2e_resize 80 25
e2e_wait_for "Locator:                QF22LE" 20
e2e_expect_eq "$(e2e_text 12 12 15)" "Minutes      48" "latitude minutes from both sizes"
e2e_expect_eq "$(e2e_text 15 1 27)" "Longitude: Degrees      144" "longitude typed while small"
e2e_expect_eq "$(e2e_bells)" 0 "bells"

e2e_resize 60 20
e2e_wait_for "at least 80 columns by 24 rows"
e2e_keys Escape  # still ends the program
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status after Esc in a small window"
e2e_pass
