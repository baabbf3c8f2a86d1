# A batch and a log fed by a process that never pauses long (a line or a
# byte a millisecond) answer while the feed still goes on, not once a block
# of output has gathered. $1 is the program.
set -u
qthgrids=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# Writes TEXT over and over, STEP bytes at a time with a millisecond
# between, three thousand times: at least three seconds, and far less than
# a block of output, which is all a feed that never pauses got before the
# end; then leaves the file "fed".
feed() {
  perl -MTime::HiRes=sleep -e '
    $| = 1; my ($text, $step) = @ARGV; my $at = 0;
    for (1 .. 3000) {
      print substr($text x 2, $at, $step); $at = ($at + $step) % length $text; sleep 0.001
    }
    open my $fed, ">", "fed"; close $fed' "$@"
}

# Runs the program on the feed; the first line of its output is to come
# while the feed goes on.
expect_answer_during_feed() {
  local expected=$1 what=$2
  shift 2
  rm -f fed
  exec {answers}< <(feed "$text" "$step" | "$qthgrids" "$@" 2>/dev/null)
  local line=
  read -r -t 60 line <&"$answers"
  if [ -e fed ]; then
    printf 'FAIL: %s: no answer before the feed ended\n' "$what" >&2
    failures=$((failures + 1))
  elif [ "$line" != "$expected" ]; then
    printf 'FAIL: %s\n  got:      %q\n  expected: %q\n' "$what" "$line" "$expected" >&2
    failures=$((failures + 1))
  fi
  exec {answers}<&-
  wait
}

text=$'51.5,-0.1275\n' step=13
expect_answer_during_feed IO91WM "a batch fed a line a millisecond" locator -
text=$'<GRIDSQUARE:4>FN31<EOR>\n' step=1
expect_answer_during_feed "<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>" \
  "a log fed a byte a millisecond" adif --from JO01 --jobs 2
exit $((failures > 0))
