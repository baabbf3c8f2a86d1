# A home station file its owner made read-only, in a directory the program
# may write: the store is refused as writing into the file would be, with
# the message on row 22, and the file stays byte for byte and read-only with
# nothing left beside it. It holds for every user: root, who may write into
# anything, keeps the file too.
. "$(dirname "$0")/lib.sh"
refused="The data could not be saved on disc; it is kept in memory for this run only."

e2e_home_station_file 37 48 0 S 144 58 0 E QF22LE >"$E2E_DIR/home.dat"
cp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT"
chmod 0444 "$E2E_WORK/QTHGR30.DAT"

e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
e2e_type 5
e2e_wait_for "The above default station co-ordinates are already stored on disc." 22
e2e_type e
e2e_wait_for "HOME STATION" 9
e2e_type $'51\r30\r0\rN0\r0\r0\rE'
e2e_wait_for "Locator:                JO01AM" 20
e2e_wait_for "<S> store this data on disc" 24
e2e_type S
e2e_wait_for "$refused" 22
e2e_expect_eq "$(e2e_row 22)" "$refused" "the message on row 22"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"

cmp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the read-only file was replaced"
e2e_expect_eq "$(stat -c %a "$E2E_WORK/QTHGR30.DAT")" 444 "the file's mode"
e2e_expect_eq "$(ls -A "$E2E_WORK")" QTHGR30.DAT "the files in the directory"
e2e_pass
