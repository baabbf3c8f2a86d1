# A log written to a file with -o, by the real program in a process of its
# own: what signals, a file-size limit, closed standard descriptors and a
# standard error nobody reads leave behind. $1 is the program.
set -u
qthgrids=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

expect_eq() {
  if [ "$1" != "$2" ]; then
    printf 'FAIL: %s\n  got:      %q\n  expected: %q\n' "$3" "$1" "$2" >&2
    failures=$((failures + 1))
  fi
}

record='<GRIDSQUARE:4>FN31<EOR>'
written='<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>'
printf '%s' "$record" >log.adi
partials() { ls -A | grep -c '\.partial\.'; }

# Polls, with a generous timeout, until the running log's temporary is there.
wait_for_partial() {
  for _ in $(seq 600); do
    [ "$(partials)" -gt 0 ] && return 0
    sleep 0.1
  done
  return 1
}

# The program writing a log to out.adi from a pipe left open, with the
# signals a background job would have ignored back at their default; sets
# to_log and log_pid once its temporary is there.
start_log() {
  coproc LOG {
    exec perl -e '$SIG{$_} = "DEFAULT" for qw(INT QUIT); exec @ARGV' \
      "$qthgrids" adif --from JO01 -o out.adi 2>/dev/null
  }
  to_log=${LOG[1]} log_pid=$LOG_PID
  printf '%s\n' "$record" >&"$to_log"
  wait_for_partial
}

# Each catchable signal that ends the program takes the temporary with it,
# the old file kept, and ends it as the signal would have.
for signal in INT QUIT USR1 USR2 ALRM HUP; do
  printf 'the old log' >out.adi
  start_log
  kill -"$signal" "$log_pid"
  wait "$log_pid"
  status=$?
  eval "exec $to_log>&-"
  expect_eq "$status:$(cat out.adi):$(partials)" "$((128 + $(kill -l "$signal"))):the old log:0" \
    "a log to a file ended by SIG$signal"
done

# SIGKILL cannot be caught: the next -o onto the same file removes what it
# left, and only what no running program holds, and only names of its form.
wait_for_partials() {
  for _ in $(seq 600); do
    [ "$(partials)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
printf 'the old log' >out.adi
start_log
mkfifo feed
"$qthgrids" adif --from JO01 -o out.adi <feed 2>/dev/null &
killed=$!
exec 8>feed
printf '%s\n' "$record" >&8
wait_for_partials 2
kill -KILL "$killed"
wait "$killed"
exec 8>&-
printf 'not ours' >out.adi.partial.toolong7
expect_eq "$(partials)" 3 "the temporaries of a live writer and a killed one, and another name"
"$qthgrids" adif log.adi --from JO01 -o out.adi 2>/dev/null
expect_eq "$?:$(cat out.adi):$(partials)" "0:$written:2" \
  "the leftover removed, the live writer's temporary and another name kept"
kill -TERM "$log_pid"
wait "$log_pid"
eval "exec $to_log>&-"
expect_eq "$(ls -A | grep '\.partial\.')" "out.adi.partial.toolong7" "only the other name left"
rm out.adi.partial.toolong7 feed

# A file-size limit is a write error naming the output file, which is kept.
for _ in $(seq 100); do printf '%s\n' "$record"; done >big.adi
printf 'the old log' >out.adi
(
  ulimit -f 1
  exec "$qthgrids" adif big.adi --from JO01 -o out.adi 2>err.txt
)
expect_eq "$?:$(head -1 err.txt):$(cat out.adi):$(partials)" \
  '1:qthgrids: "out.adi": File too large:the old log:0' "a log past the file-size limit"

# A standard error whose reader is gone loses the messages, and nothing
# else: a broken log leaves the file as it was, a whole one replaces it.
no_reader() {
  perl -e 'pipe(R, W) or die; close R; open(STDERR, ">&W") or die; exec @ARGV' "$@"
}
printf '<CALL:40>K1<EOR>' >broken.adi
for log in broken.adi log.adi; do
  printf 'the old log' >out.adi
  no_reader "$qthgrids" adif "$log" --from JO01 -o out.adi
  status=$?
  expected=$([ "$log" = log.adi ] && echo "0:$written" || echo "1:the old log")
  expect_eq "$status:$(cat out.adi):$(partials)" "$expected:0" "$log, standard error unread"
done

# A closed standard input is no empty log, and a closed standard error
# takes no part of the file: each gets /dev/null's place first.
printf 'the old log' >out.adi
"$qthgrids" adif - --from JO01 -o out.adi <&- 2>err.txt
expect_eq "$?:$(cat err.txt):$(cat out.adi):$(partials)" '1:qthgrids: standard input: Bad file descriptor
qthgrids: "out.adi" is left as it was:the old log:0' "a closed standard input"
"$qthgrids" adif - --from JO01 -o out.adi <log.adi 2>&-
expect_eq "$?:$(cat out.adi):$(partials)" "0:$written:0" "a closed standard error"
"$qthgrids" adif log.adi --from JO01 -o out.adi >&- 2>/dev/null
expect_eq "$?:$(cat out.adi)" "0:$written" "a closed standard output"

# A FIFO is written straight through, and stays a FIFO.
mkfifo fifo
cat fifo >from_fifo.txt &
reader=$!
"$qthgrids" adif log.adi --from JO01 -o fifo 2>/dev/null
status=$?
wait "$reader"
expect_eq "$status:$(cat from_fifo.txt):$([ -p fifo ] && echo fifo)" "0:$written:fifo" "a FIFO"

# A name for standard output shares its descriptor: appended to, as the
# shell opened it.
printf 'before\n' >appended.txt
"$qthgrids" adif log.adi --from JO01 -o /dev/stdout >>appended.txt 2>/dev/null
expect_eq "$?:$(cat appended.txt)" "0:before
$written" "-o /dev/stdout appended"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "output file: all passed"
