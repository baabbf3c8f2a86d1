# Resizing redraws; a window too small shows a message and holds the keys
# until it is large enough again.
. "$(dirname "$0")/lib.sh"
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

e2e_resize 60 20
e2e_wait_for "at least 80 columns by 24 rows"
e2e_keys Escape  # still ends the program
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status after Esc in a small window"
e2e_pass
