# After a store the disc refused, options 3, 4 and 5 offer the station in use
# as held in memory only, never as stored on disc; once a store succeeds
# they say it is on disc again. The directory is made writable between the
# two stores. Root writes anywhere, so root runs the program as nobody.
. "$(dirname "$0")/lib.sh"
on_disc="The above default station co-ordinates are already stored on disc."
in_memory="The above default station co-ordinates are held in memory only, not on disc."

if [ "$(id -u)" -eq 0 ]; then
  E2E_WRAPPER="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod a+rx "$E2E_DIR"
fi

# Waits for the offer of a stored station and checks what row 22 says of it.
expect_offer() {  # ROW-22-TEXT WHERE
  e2e_wait_for "<E> Enter new data" 24
  e2e_wait_for "The above default station co-ordinates" 22
  e2e_expect_eq "$(e2e_row 22)" "$1" "the offer's row 22, $2"
}
back_to_menu() {
  e2e_wait_for "<RETURN> run again" 24
  e2e_type x
  e2e_wait_for "ESC at any time to quit"
}
# Option 5 from its offer (row 22 as OFFER-TEXT, by default in memory only):
# E, a station, S; waits for ANSWER on row 22.
store_anew() {  # LAT_D ANSWER [OFFER-TEXT]
  e2e_type 5
  expect_offer "${3:-$in_memory}" "option 5 before storing $1"
  e2e_type e
  e2e_wait_for "HOME STATION" 9
  e2e_type "$1"$'\r30\r0\rN0\r0\r0\rE'
  e2e_wait_for "<S> store this data on disc" 24
  e2e_type S
  e2e_wait_for "$2" 22
}

e2e_home_station_file 37 48 0 S 144 58 0 E QF22LE >"$E2E_WORK/QTHGR30.DAT"
chmod a+rw "$E2E_WORK/QTHGR30.DAT"  # only the directory refuses the store
chmod a-w "$E2E_WORK"

e2e_start "$1"
e2e_wait_for "ESC at any time to quit"
store_anew 51 "The data could not be saved on disc" "$on_disc"
back_to_menu

e2e_type 3
expect_offer "$in_memory" "option 3"
e2e_type u
e2e_wait_for "DX STATION" 9
e2e_type $'37\r48\r0\rS144\r58\r0\rE'
e2e_wait_for "GREAT CIRCLE BEARING" 21
back_to_menu

e2e_type 4
expect_offer "$in_memory" "option 4"
e2e_type u
e2e_wait_for "DX STATION" 9
e2e_type QF22le
e2e_wait_for "GREAT CIRCLE BEARING" 21
back_to_menu

chmod a+w "$E2E_WORK"
store_anew 52 "Home station location data has been saved."
back_to_menu
e2e_type 3
expect_offer "$on_disc" "option 3 after the store reached the disc"
e2e_expect_eq "$(e2e_row 11)" "Latitude:  Degrees      52" "the offered latitude"
e2e_keys Escape
e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
e2e_poll "the stored file" grep -q '^ 52 ' "$E2E_WORK/QTHGR30.DAT"
e2e_pass
