# Options 1 and 2 on the real program: a position to its locator, a locator
# to its centre, and a locator of the wrong length refused.
. "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"

e2e_type 1
e2e_wait_for "STATION LOCATION" 9
e2e_type $'37\r48\r0\rS144\r58\r0\rE'
e2e_wait_for "Locator:                QF22LE" 20
e2e_expect_eq "$(e2e_text 15 1 27)" "Longitude: Degrees      144" "longitude degrees as typed"
e2e_expect_eq "$(e2e_text 14 1 25)" "North or South (N/S)  ? S" "hemisphere answer"
e2e_wait_for "<RETURN> run again  <ANY OTHER KEY> menu" 24
e2e_type x
e2e_wait_for "ESC at any time to quit"

e2e_type 2
e2e_wait_for "Locators must be entered in four or six digit form," 5
e2e_type $'JJ00A\r'
e2e_wait_bells 1
e2e_wait_for "Locator:                ______" 11
e2e_type qf22me
e2e_wait_for "East or West            E" 20
e2e_expect_eq "$(e2e_text 13 1 26)" "Latitude:  Degrees      37" "latitude degrees"
e2e_expect_eq "$(e2e_text 14 12 15)" "Minutes      48" "latitude minutes"
e2e_expect_eq "$(e2e_text 15 12 15)" "Seconds      45" "latitude seconds"
e2e_expect_eq "$(e2e_text 16 1 25)" "North or South          S" "latitude letter"
e2e_expect_eq "$(e2e_text 17 12 16)" "Degrees      145" "longitude degrees"
e2e_expect_eq "$(e2e_text 18 12 14)" "Minutes      2" "longitude minutes"
e2e_expect_eq "$(e2e_text 19 12 15)" "Seconds      30" "longitude seconds"
e2e_expect_eq "$(e2e_bells)" 1 "bells"

e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_pass
