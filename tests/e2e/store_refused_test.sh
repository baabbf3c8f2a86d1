# Option 5 in a directory the program cannot write: the store is refused
# with a message on row 22, the old file stays byte for byte with no
# temporary left beside it, and the new station is the home station for the
# rest of the run. Root writes anywhere, so root runs the program as nobody.
. "$(dirname "$0")/lib.sh"
refused="The data could not be saved on disc; it is kept in memory for this run only."

if [ "$(id -u)" -eq 0 ]; then
  E2E_WRAPPER="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod a+rx "$E2E_DIR"
fi
as_the_program() { ${E2E_WRAPPER:-} "$@"; }

# Stores 51 30 0 N, 0 0 0 E (JO01AM) and waits for the refusal.
store_new_station() {
  e2e_wait_for "HOME STATION" 9
  e2e_type $'51\r30\r0\rN0\r0\r0\rE'
  e2e_wait_for "Locator:                JO01AM" 20
  e2e_wait_for "<S> store this data on disc" 24
  e2e_type S
  e2e_wait_for "$refused" 22
  e2e_expect_eq "$(e2e_row 22)" "$refused" "the message on row 22"
}

e2e_home_station_file 37 48 0 S 144 58 0 E QF22LE >"$E2E_DIR/home.dat"
cp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT"
chmod a+r "$E2E_WORK/QTHGR30.DAT"
chmod a-w "$E2E_WORK"
as_the_program test -r "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the program's user cannot read $E2E_WORK"
! as_the_program test -w "$E2E_WORK" || e2e_fail "the program's user can write $E2E_WORK"

e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 5
e2e_wait_for "The above default station co-ordinates are already stored on disc." 22
e2e_type e
store_new_station
cmp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the file after the refused store"
e2e_expect_eq "$(ls -A "$E2E_WORK")" QTHGR30.DAT "the files in the directory"

# Option 3 offers the station kept in memory; the one in the file is now
# the DX station, no longer the same place as home.
e2e_wait_for "<RETURN> run again" 24
e2e_type x
e2e_wait_for "ESC at any time to quit"
e2e_type 3
e2e_wait_for "<E> Enter new data" 24
e2e_expect_eq "$(e2e_row 11)" "Latitude:  Degrees      51" "the offered latitude"
e2e_expect_eq "$(e2e_row 19)" "Locator:                JO01AM" "the offered locator"
e2e_type u
e2e_wait_for "DX STATION" 9
e2e_type $'37\r48\r0\rS144\r58\r0\rE'
e2e_wait_for "GREAT CIRCLE BEARING" 21
e2e_expect_eq "$(e2e_text 22 1 10)" "16888.5 km" "short path from the station in memory"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
cmp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the file at the end"

# With no file at all, and none that can be made, the program still runs
# and refuses the store the same way.
chmod u+w "$E2E_WORK"
rm "$E2E_WORK/QTHGR30.DAT"
chmod a-w "$E2E_WORK"
e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 5
store_new_station
e2e_expect_eq "$(ls -A "$E2E_WORK")" "" "the files in the directory without a file"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status without a file"
e2e_pass
