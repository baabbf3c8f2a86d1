# The real program as a script or a log would run it: no terminal on any
# side, words in, one result line out, the status at the end. $1 is the
# program, $2 its version.
set -u
qthgrids=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program runs in a directory of its own, the test's files beside it.
mkdir "$work/run" && cd "$work/run" || exit 1
failures=0

expect_eq() {
  if [ "$1" != "$2" ]; then
    printf 'FAIL: %s\n  got:      %q\n  expected: %q\n' "$3" "$1" "$2" >&2
    failures=$((failures + 1))
  fi
}

# Runs the program with no terminal; sets out, err and status.
run() {
  out=$("$qthgrids" "$@" </dev/null 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
}

run --version
expect_eq "$status:$out:$err" "0:qthgrids $version:" "--version"
run --help
expect_eq "$status:$(printf '%s\n' "$out" | head -1):$err" \
  "0:Maidenhead locators, distances and bearings for radio amateurs.:" "--help"

# A negative number is a coordinate, never an option.
run locator -37.8 144.9667
expect_eq "$status:$out" "0:QF22LE" "a negative latitude"
run locator 37.1 -80.1 --length 8
expect_eq "$status:$out" "0:EM97WC84" "an 8-character locator"
run path 51:30N,0E 40:42N,74W --format=json
expect_eq "$status:$out" '0:{"from_locator": "JO01AM", "to_locator": "FN30AQ", "short_path_km": 5594.5, "long_path_km": 34437.5, "bearing_deg": 288.0, "long_path_bearing_deg": 108.0}' "path as JSON"

# An error: one line on standard error, nothing on standard output.
run position JJ00A
expect_eq "$status:$out:$err" '1::qthgrids: "JJ00A": a locator has 4, 6, 8 or 10 characters, not 5' \
  "a bad locator"
run locator 0 0 --length 7
expect_eq "$status:$out:$err" '2::qthgrids: "7": a locator length is 4, 6, 8 or 10' "a usage error"

# One station and no home station file: it says so, and makes no file.
run path FN20
expect_eq "$status:$out" "1:" "no home station"
expect_eq "$(ls -A)" "" "the directory after a query without a home station"

# A batch from a file to a file, a bad line in the middle.
printf '# log\n51:30N 0E 40:42N 74W\nJJ00 FN2O\n\n0 0 0 45\n' >"$work/log.txt"
"$qthgrids" path - <"$work/log.txt" >"$work/out.txt" 2>"$work/err"
status=$?
expect_eq "$status" 1 "batch status with a bad line"
expect_eq "$(cat "$work/out.txt")" "JO01AM to FN30AQ: short path 5594.5 km, long path 34437.5 km, bearing 288.0 degrees, long-path bearing 108.0 degrees
error: line 3: \"FN2O\": character 4 must be a digit 0 to 9
JJ00AA to LJ20MA: short path 5009.3 km, long path 35064.9 km, bearing 90.0 degrees, long-path bearing 270.0 degrees" "batch output"
expect_eq "$(cat "$work/err")" 'qthgrids: line 3: "FN2O": character 4 must be a digit 0 to 9' \
  "batch message"

# Input that cannot be read (a directory) ends the batch with a message and
# status 1, not a crash.
"$qthgrids" path - </ >"$work/out.txt" 2>"$work/err"
expect_eq "$?:$(cat "$work/out.txt"):$(cat "$work/err")" \
  "1::qthgrids: standard input: Is a directory" "a batch from unreadable input"

# Fed through pipes, each answer comes while the input is still open.
coproc BATCH { "$qthgrids" locator - --format=tsv 2>/dev/null; }
# Copied at once: bash forgets them when the program ends.
to_batch=${BATCH[1]} from_batch=${BATCH[0]} batch_pid=$BATCH_PID
answers=()
for query in "37.1 -80.1" "51.5,-0.1275"; do
  printf '%s\n' "$query" >&"$to_batch"
  line=
  read -r -t 60 line <&"$from_batch"
  [ "$line" = locator ] && read -r -t 60 line <&"$from_batch"
  answers+=("$line")
done
eval "exec $to_batch>&-"
wait "$batch_pid"
status=$?
expect_eq "$status:${answers[*]}" "0:EM97WC IO91WM" "answers as the lines come"

# A log fed a record at a time gives each record back as it comes.
coproc LOG { "$qthgrids" adif --from JO01 --jobs 2 2>/dev/null; }
to_log=${LOG[1]} from_log=${LOG[0]} log_pid=$LOG_PID
answers=()
for grid in FN31 JO01; do
  printf '<GRIDSQUARE:4>%s<EOR>\n' "$grid" >&"$to_log"
  line=
  read -r -t 60 line <&"$from_log"
  answers+=("$line")
done
eval "exec $to_log>&-"
wait "$log_pid"
expect_eq "$?:${answers[*]}" \
  "0:<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR> <GRIDSQUARE:4>JO01<DISTANCE:3>0.0<EOR>" \
  "a log answered as the records come"

# A non-blocking standard input is waited for at a pause, not taken as an
# error.
nonblocking() {
  perl -MFcntl -e 'fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK) or die; exec @ARGV' "$@"
}
out=$({ echo "0 0"; sleep 0.5; echo "51.5,-0.1275"; } | nonblocking "$qthgrids" locator - 2>"$work/err")
expect_eq "$?:$out:$(cat "$work/err")" "0:JJ00AA
IO91WM:" "a batch from a non-blocking input"
out=$({ printf '<CALL:2>K1<GRIDSQUARE:4>FN31<EOR>'; sleep 0.5; printf '<CALL:2>K2<EOR>'; } |
  nonblocking "$qthgrids" adif --from JO01 2>/dev/null)
expect_eq "$?:$out" "0:<CALL:2>K1<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR><CALL:2>K2<EOR>" \
  "a log from a non-blocking input"

# A log written over itself is refused however it is named, through
# standard input too, and the log is left as it was.
printf '<CALL:2>K1<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<EOR>\n' >"$work/log.adi"
"$qthgrids" adif -o "$work/log.adi" <"$work/log.adi" 2>"$work/err"
expect_eq "$?:$(cat "$work/log.adi")" "2:<CALL:2>K1<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<EOR>" \
  "a log written over itself"
"$qthgrids" adif "$work/log.adi" --jobs 2 -o "$work/new.adi" 2>"$work/err"
expect_eq "$?:$(cat "$work/new.adi"):$(ls "$work" | grep -c partial)" \
  "0:<CALL:2>K1<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<DISTANCE:6>5539.2<EOR>:0" "a log to a file"

# A log to a file ended by a signal before its input ends leaves the file as
# it was and no temporary beside it. $1 is the file, $2 what is fed before
# the signal, $3 the test's name, the rest the program's arguments.
cut_by_signal() {
  local file=$1 feed=$2 what=$3 to_cut cut_pid status
  shift 3
  printf 'the old log\n' >"$file"
  coproc CUT { exec "$qthgrids" "$@" 2>/dev/null; }
  to_cut=${CUT[1]} cut_pid=$CUT_PID
  printf '%b' "$feed" >&"$to_cut"
  for _ in $(seq 600); do
    [ -n "$(ls "$work" | grep partial)" ] && break
    sleep 0.1
  done
  kill -TERM "$cut_pid"
  wait "$cut_pid"
  status=$?
  eval "exec $to_cut>&-"
  expect_eq "$status:$(cat "$file"):$(ls "$work" | grep -c partial)" "143:the old log:0" "$what"
}
cut_by_signal "$work/new.adi" '<GRIDSQUARE:4>FN31<EOR>\n' "a log to a file cut off by a signal" \
  adif --from JO01 -o "$work/new.adi"

# A contest log fed a contact at a time is scored as it comes; a fixed log
# to a file ended by a signal leaves the file as it was and no temporary.
coproc CONTEST { "$qthgrids" contest 2>/dev/null; }
to_contest=${CONTEST[1]} from_contest=${CONTEST[0]} contest_pid=$CONTEST_PID
printf '[REG1TEST;1]\r\nPWWLo=JO55WW\r\n[QSORecords;2]\r\n' >&"$to_contest"
answers=()
for grid in JO65FR JO55WW; do
  printf '240101;1200;OZ%s;1;59;001;59;001;;%s;44;;;;\r\n' "$grid" "$grid" >&"$to_contest"
  line=
  read -r -t 60 line <&"$from_contest"
  answers+=("$line")
done
eval "exec $to_contest>&-"
wait "$contest_pid"
expect_eq "$?:${answers[*]}" \
  "0:record 1: OZJO65FR JO65FR 43.17 km, 44 points record 2: OZJO55WW JO55WW 0.00 km, 1 point: claim 44 differs by +43" \
  "a contest log scored as it comes"
cut_by_signal "$work/fixed.edi" '[REG1TEST;1]\nPWWLo=JO55WW\n[QSORecords;1]\n' \
  "a fixed contest log cut off by a signal" contest --fix -o "$work/fixed.edi"

# Without arguments it is still the full-screen program, which wants a terminal.
"$qthgrids" </dev/null >/dev/null 2>"$work/err"
expect_eq "$?:$(cat "$work/err")" "1:qthgrids: standard input and output must be a terminal" \
  "no arguments"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "command line: all passed"
