# A home station file its owner made read-only, in a directory the program
# may write: the store is refused as writing into the file would be, with
# the message on row 22, and the file stays byte for byte and read-only with
# nothing left beside it. Root writes into anything, so root runs the
# program as nobody, the file's owner.
. "$(dirname "$0")/lib.sh"
refused="The data could not be saved on disc; it is kept in memory for this run only."

if [ "$(id -u)" -eq 0 ]; then
  E2E_WRAPPER="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod a+rx "$E2E_DIR"
  chown 65534:65534 "$E2E_WORK"
fi
as_the_program() { ${E2E_WRAPPER:-} "$@"; }

e2e_home_station_file 37 48 0 S 144 58 0 E QF22LE >"$E2E_DIR/home.dat"
as_the_program cp "$E2E_DIR/home.dat" "$E2E_WORK/QTHGR30.DAT"
as_the_program chmod 0444 "$E2E_WORK/QTHGR30.DAT"
as_the_program test -w "$E2E_WORK" || e2e_fail "the program's user cannot write $E2E_WORK"
! as_the_program test -w "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the program's user can write the file"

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
