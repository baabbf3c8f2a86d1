# A home station file the program could not have written starts the program
# with no home station: options 4, 3 and 5 go straight to their entry. The
# file is left byte for byte as it was, and nothing of it reaches the
# screen, control bytes least of all. The cases marked yes, a good file and
# the same file with plain line feeds as an editor may save it, show that
# the stored station would have been offered.
. "$(dirname "$0")/lib.sh"
home() { e2e_home_station_file "$@"; }

offer="<E> Enter new data"
entry_or_offer() { e2e_contains "$1" "$2" || e2e_contains "$offer" 24; }
# The good file's offer is taken up with E; any other case fails on one.
enter() {  # TEXT-OF-THE-ENTRY ROW
  if [ "$offered" == yes ]; then
    e2e_wait_for "$offer" 24
    e2e_type e
  else
    e2e_poll "the entry or an offer" entry_or_offer "$1" "$2"
    ! e2e_contains "$offer" 24 || e2e_fail "a stored station was offered, $case"
  fi
  e2e_wait_for "$1" "$2"
}

E2E_BEFORE_START="cp ../case.dat QTHGR30.DAT"
while read -r case offered bytes; do
  eval "$bytes" >"$E2E_DIR/case.dat"
  e2e_start "$1"
  e2e_wait_for "ESC at any time to quit"

  e2e_type 4
  enter "Locator:                ______" 11
  e2e_type $'JO65\r'
  e2e_wait_for "DX STATION" 9
  e2e_type FN31pr
  e2e_wait_for "GREAT CIRCLE BEARING" 21
  e2e_wait_for "<RETURN> run again" 24
  e2e_type x
  e2e_wait_for "ESC at any time to quit"

  e2e_type 3
  enter "Latitude:  Degrees      ___" 11
  e2e_type $'51\r30\r0\rN0\r0\r0\rE'
  e2e_wait_for "DX STATION" 9
  e2e_type $'10\r0\r0\rN10\r0\r0\rE'
  e2e_wait_for "GREAT CIRCLE BEARING" 21
  e2e_wait_for "<RETURN> run again" 24
  e2e_type x
  e2e_wait_for "ESC at any time to quit"

  e2e_type 5
  enter "Latitude:  Degrees      ___" 11
  e2e_type $'0\r0\r0\rN0\r0\r0\rE'
  e2e_wait_for "Locator:                JJ00AA" 20
  e2e_wait_for "<S> store this data on disc" 24
  e2e_type x
  e2e_wait_for "The default data will be retained and the above discarded." 22
  e2e_keys Escape
  e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status, $case"
  cmp "$E2E_DIR/case.dat" "$E2E_WORK/QTHGR30.DAT" || e2e_fail "the file changed, $case"

  sent=$(e2e_output)
  if [ "$offered" == yes ]; then
    e2e_expect_eq "$(e2e_bells)" 3 "a bell for each offer, $case"
    [[ $sent == *QF22LE* ]] || e2e_fail "the stored locator was never shown, $case"
  else
    e2e_expect_eq "$(e2e_bells)" 0 "bells, $case"
    [[ $sent != *"already stored on disc"* ]] || e2e_fail "a stored station was offered, $case"
    [[ $sent != *QF22LE* && $sent != *garbage* ]] || e2e_fail "the file's text was shown, $case"
  fi
done <<'CASES'
good_file            yes  home 37 48 0 S 144 58 0 E QF22LE
cut_in_the_header    no   home 37 48 0 S 144 58 0 E QF22LE | head -c 20
cut_after_latitude   no   home 37 48 0 S 144 58 0 E QF22LE | head -c 87
cut_in_the_locator   no   home 37 48 0 S 144 58 0 E QF22LE | head -c -5
garbage_bytes        no   printf '\377\376\001garbage\200\033[2J\033]2;QF22LE\007\r\n\0\0\177\233H\r\n'
esc_in_the_locator   no   home 37 48 0 S 144 58 0 E $'\e]2;QF22LE\a'
csi_in_the_locator   no   home 37 48 0 S 144 58 0 E $'QF\e[2J'
bel_in_the_locator   no   home 37 48 0 S 144 58 0 E $'QF22L\a'
cr_in_the_locator    no   home 37 48 0 S 144 58 0 E $'QF2\r2LE'
esc_as_the_letter    no   home 37 48 0 $'\e[H' 144 58 0 E QF22LE
lf_line_ends         yes  home 37 48 0 S 144 58 0 E QF22LE | tr -d '\r'
latitude_90          no   home 90 0 0 N 144 58 0 E QF22LE
minutes_60           no   home 37 60 0 S 144 58 0 E QF22LE
seconds_60           no   home 37 48 0 S 144 58 60 E QF22LE
longitude_181        no   home 37 48 0 S 181 0 0 E QF22LE
negative_degrees     no   home -37 48 0 S 144 58 0 E QF22LE
letter_x             no   home 37 48 0 X 144 58 0 E QF22LE
locator_beyond_x     no   home 37 48 0 S 144 58 0 E QF22LZ
end_of_data_first    no   { printf '\032'; home 37 48 0 S 144 58 0 E QF22LE; }
point_then_minutes   no   home 37.5 30 30 S 144 58 0 E QF22LE
point_then_seconds   no   home 37 48.5 30 S 144 58 0 E QF22LE
another_locator      no   home 37 48 0 S 144 58 0 E AA00AA
CASES
e2e_pass
