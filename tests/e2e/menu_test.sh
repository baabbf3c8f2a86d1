# The main menu as drawn on a real terminal, its beeps, option 6 and Esc.
. "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"

# Bars, box and shadow by the colour a person sees in them.
e2e_expect_eq "$(e2e_seen_colour 1 1 80)" 6 "row 1 a brown bar"
e2e_expect_eq "$(e2e_seen_colour 2 1 6)" 6 "the bar left of the title"
e2e_expect_eq "$(e2e_seen_colour 2 73 8)" 6 "the bar right of the title"
e2e_expect_eq "$(e2e_seen_colour 3 1 80)" 6 "row 3 a brown bar"
e2e_expect_eq "$(e2e_text 2 7 66)" \
  "QTHGRIDS         Distance, Bearings and Locators         VERSION 3" "title"
e2e_expect_eq "$(e2e_text 5 11 58)" \
  "This program converts latitude and longitude to Maidenhead" "intro line 1"
e2e_expect_eq "$(e2e_text 6 8 63)" \
  "locators, and vice versa. It also finds distances and bearings." "intro line 2"
e2e_expect_eq "$(e2e_text 7 22 35)" " Press <6> for further information." "intro line 3"
e2e_expect_eq "$(e2e_seen_colour 9 24 33)" 6 "the box's top row"
e2e_expect_eq "$(e2e_text 10 25 31)" " Select option by number       " "box heading"
e2e_expect_eq "$(e2e_seen_colour 10 24)" 6 "the box left of the heading"
e2e_expect_eq "$(e2e_seen_colour 10 56)" 6 "the box right of the heading"
e2e_expect_eq "$(e2e_seen_colour 10 57 2)" 0 "the shadow right of the box"
e2e_expect_eq "$(e2e_text 11 25 31)" " 1  Lat/Long to Locator        " "option 1"
e2e_expect_eq "$(e2e_text 15 25 31)" " 5  Store Home Station Location" "option 5"
e2e_expect_eq "$(e2e_text 17 25 31)" " ESC at any time to quit       " "box foot"
e2e_expect_eq "$(e2e_seen_colour 18 24 33)" 6 "the box's bottom row"
e2e_expect_eq "$(e2e_seen_colour 19 26 33)" 0 "shadow under the box"
e2e_expect_eq "$(e2e_seen_colour 19 24 2)" 1 "blue left of the shadow"
e2e_expect_eq "$(e2e_seen_colour 20 1 80)" 1 "row 20 blue"
e2e_expect_eq "$(e2e_seen_colour 24 1 10)" 6 "status line"

# Colours as "foreground background" in PC numbers.
while read -r row column colours what; do
  e2e_expect_eq "$(e2e_cell_colours "$row" "$column")" "${colours/,/ }" "$what at $row,$column"
done <<'CELLS'
2 7 14,6 title yellow on brown
5 11 7,1 intro white on blue
11 26 14,6 option number yellow on brown
11 29 7,6 option label white on brown
CELLS

# A key that is no option beeps and leaves the menu as it was.
menu=$(e2e_screen_escapes)
e2e_type 7
e2e_wait_bells 1
e2e_type a
e2e_wait_bells 2
e2e_expect_eq "$(e2e_screen_escapes)" "$menu" "menu after refused keys"

# Keys no terminal key maps to give nothing: no beep, no end.
e2e_bytes 1b 5b 39 39 7e
e2e_bytes 1b 5b 31 3b 35 41
e2e_type 8
e2e_wait_bells 3
e2e_expect_eq "$(e2e_bells)" 3 "bells after unmapped keys and one refused key"
e2e_expect_eq "$(e2e_screen_escapes)" "$menu" "menu after unmapped keys"

# Ctrl+C, Ctrl+Z and Ctrl+S are keys like any other: no signal, no frozen
# output; at the menu they only beep.
e2e_keys C-c
e2e_wait_bells 4
e2e_keys C-z
e2e_wait_bells 5
e2e_keys C-s
e2e_wait_bells 6
e2e_type 9
e2e_wait_bells 7

# Function and cursor keys are whole keys, not an Esc and some letters.
e2e_keys F1
e2e_wait_bells 8
e2e_keys Up
e2e_wait_bells 9
e2e_expect_eq "$(e2e_screen_escapes)" "$menu" "menu after control and function keys"

# Option 6: three pages, then straight back to the menu.
e2e_type 6
e2e_wait_for "FEATURES"
e2e_expect_eq "$(e2e_text 2 34 12)" "Program Info" "option 6 title"
e2e_wait_for "Press any key for next page" 24
e2e_type x
e2e_wait_for "MAIDENHEAD LOCATORS"
e2e_type x
e2e_wait_for "Press any key to return to menu" 24
e2e_type x
e2e_wait_for "Select option by number"
e2e_expect_eq "$(e2e_text 2 7 8)" "QTHGRIDS" "menu title again"

# Keys typed ahead in one burst are served in order.
e2e_type 6xx
e2e_wait_for "Press any key to return to menu" 24
e2e_type x
e2e_wait_for "Select option by number"

# Esc ends the program with status 0 and gives the shell's screen back.
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status after Esc"
e2e_wait_for "$E2E_BEFORE_TEXT" 1
e2e_wait_gone "Select option by number"
e2e_expect_modes_restored
e2e_pass
