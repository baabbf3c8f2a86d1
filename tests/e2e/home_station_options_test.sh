# Options 5, 3 and 4 on the real program: a home station stored in its file
# byte for byte, distances from it, between two locators, and the same place
# refused.
. "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_expect_eq "$(stat -c %s "$E2E_WORK/QTHGR30.DAT")" 0 "an empty file made at the first start"

e2e_type 5
e2e_wait_for "HOME STATION" 9
e2e_type $'37\r48\r0\rS144\r58\r0\rE'
e2e_wait_for "Locator:                QF22LE" 20
e2e_wait_for "<S> store this data on disc" 24
e2e_type S
e2e_wait_for "Home station location data has been saved." 22
# Number fields are padded to 14 columns each.
printf 'QTHGRIDS VER. 3 \226 HOME STATION DATA FILE\r\n%-14s%-14s%-14sS\r\n%-14s%-14s%-14sE\r\nQF22LE\r\n' \
  " 37" " 48" " 0" " 144" " 58" " 0" >"$E2E_DIR/expected.dat"
cmp "$E2E_DIR/expected.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the home station file's bytes"
e2e_wait_for "<RETURN> run again  <ANY OTHER KEY> menu" 24
e2e_type x
e2e_wait_for "ESC at any time to quit"

# Option 3 offers the stored station; any key but E keeps it.
e2e_type 3
e2e_wait_for "The above default station co-ordinates are already stored on disc." 22
e2e_wait_bells 1
e2e_type u
e2e_wait_for "DX STATION" 9
e2e_type $'51\r30\r0\rN0\r0\r0\rE'
e2e_wait_for "GREAT CIRCLE BEARING" 21
e2e_expect_eq "$(e2e_text 22 1 10)" "16888.5 km" "short path"
e2e_expect_eq "$(e2e_text 22 25 10)" "23159.9 km" "long path"
e2e_expect_eq "$(e2e_text 22 52 13)" "310.0 degrees" "bearing"
e2e_expect_eq "$(e2e_text 19 41 30)" "Locator:                JO01AM" "DX locator"

# RETURN runs option 3 again: the same place as the home is refused.
e2e_wait_for "<RETURN> run again" 24
e2e_keys Enter
e2e_wait_for "<E> Enter new data" 24
e2e_type u
e2e_wait_for "DX STATION" 9
e2e_type $'37\r48\r0\rS144\r58\r0\rE'
e2e_wait_for "The two locations must be different!" 22
e2e_wait_bells 3
e2e_wait_for "<RETURN> run again" 24
e2e_type x
e2e_wait_for "<RETURN> run again" 24  # the shell's own prompt follows
e2e_type x
e2e_wait_for "ESC at any time to quit"

# Option 4 between two locators, the stored home refused with E.
e2e_type 4
e2e_wait_for "<E> Enter new data" 24
e2e_type e
e2e_wait_for "Locator:                ______" 11
e2e_type $'JO65\r'
e2e_wait_for "DX STATION" 9
e2e_type FN31pr
e2e_wait_for "GREAT CIRCLE BEARING" 21
e2e_expect_eq "$(e2e_text 12 41 9)" "Latitude:" "DX block from row 12"
e2e_expect_eq "$(e2e_text 13 1 9)" "Latitude:" "home block from row 13"
[[ "$(e2e_text 22 1 10)" =~ ^\ ?[0-9]{4,5}\.[0-9]\ km$ ]] || e2e_fail "a short path in km"

e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
cmp "$E2E_DIR/expected.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the file is unchanged by options 3 and 4"
e2e_pass
