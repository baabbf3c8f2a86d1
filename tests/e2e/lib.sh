# End-to-end test helpers: run the program in a private tmux server and look
# at its screen as a user would. Source this file from a test script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_start "$1"                 # the program, at 80x25 (or: e2e_start "$1" 100 30)
#   e2e_wait_for "Select option by number"
#   e2e_type 7; e2e_wait_bells 1
#   e2e_keys Escape; e2e_expect_eq "$(e2e_wait_exit)" 0 "exit status"
#   e2e_pass
#
# Starting
#   e2e_start PROGRAM [COLUMNS ROWS]  Starts PROGRAM in a window of COLUMNS x ROWS (80x25 by
#                                     default) with LC_ALL="$E2E_LOCALE" (C.UTF-8 by default)
#                                     and TERM="$E2E_TERM" (tmux-256color by default), in a
#                                     fresh empty working directory "$E2E_WORK" (put files there
#                                     before the program reads them with E2E_BEFORE_START, a
#                                     command run just before the program starts). The pane
#                                     first shows the line "$E2E_BEFORE_TEXT", so a test can see
#                                     that the terminal was given back after the program ended.
#                                     The program runs as "$E2E_WRAPPER PROGRAM" when
#                                     E2E_WRAPPER is set: a command and its words that then
#                                     run the program, e.g. "setpriv --reuid=65534 ..." to run
#                                     it unprivileged, or a script that redirects its input;
#                                     e2e_signal reaches the program when the wrapper execs it.
#                                     Calling it again ends the earlier run and starts afresh.
#   e2e_start_shell [COLUMNS ROWS]    Starts, instead of the program, an interactive bash with
#                                     job control (no rc files; its prompt "$ " sets the plain
#                                     colours, as many prompts do).
#   e2e_shell_line LINE               Types LINE and RETURN into that shell.
#   e2e_shell_start PROGRAM           Starts PROGRAM from that shell in "$E2E_WORK" as a job of
#                                     its own, as a user would, the shell's modes before it in
#                                     "$E2E_DIR/modes.before"; e2e_signal reaches it.
#   e2e_shell_end                     Once the program has ended: its status and the shell's
#                                     modes after it, for e2e_wait_exit and
#                                     e2e_expect_modes_restored.
# Input
#   e2e_type TEXT                     Types the characters of TEXT, each as one key.
#   e2e_keys KEY...                   tmux key names: Escape Enter BSpace Tab BTab F1 Up Home C-c ...
#   e2e_bytes HEX...                  Raw bytes as the terminal would send them: e2e_bytes 1b 5b 41
# Looking
#   e2e_screen                        The pane as text, one line a row.
#   e2e_screen_escapes                The pane with its colour escapes (capture-pane -e).
#   e2e_row N                         Row N (counted from 1) as text.
#   e2e_text ROW COL LENGTH           LENGTH characters from ROW, COL (both from 1); the blanks
#                                     that the capture drops at the end of a row count too.
#   e2e_cursor                        Where the cursor stands and whether it shows:
#                                     "ROW COL VISIBLE" (both from 1; VISIBLE 1 or 0).
#   e2e_cell_colours ROW COL          The cell's colours as "FG BG" in PC colour numbers
#                                     (0 black, 1 blue, 6 brown, 7 white, 14 yellow ...);
#                                     "d" for the terminal's default colour.
#   e2e_seen_colour ROW COL [LENGTH]  The one colour a person sees in LENGTH cells (1 by
#                                     default) that hold blocks or blanks: a block's colour, a
#                                     blank's background; "mixed" when they differ, empty when a
#                                     cell holds any other character. The program draws a block
#                                     as a blank on the block's colour.
#   e2e_screen_seen                   The pane as a person sees it, a line a row, each cell as
#                                     "CHAR FG BG": a block as a blank of its colour, and a blank
#                                     without the foreground colour nobody can see ("-").
#   e2e_bells                         How many bells (byte 7) the program has sent.
#   e2e_output                        Everything the program has sent to the terminal, raw.
# Waiting (polling, every 50 ms, up to E2E_TIMEOUT seconds, 20 by default; a wait that
# times out fails the test and shows the screen)
#   e2e_wait_for TEXT [ROW]           Until the pane, or row ROW, contains TEXT.
#   e2e_wait_gone TEXT [ROW]          Until it no longer does.
#   e2e_wait_screen TEXT              Until the pane as text (e2e_screen) is exactly TEXT.
#   e2e_wait_bells N                  Until at least N bells have been sent.
#   e2e_wait_exit                     Until the program has ended; prints its exit status.
#   e2e_poll WHAT COMMAND...          Until COMMAND succeeds; WHAT names it when the wait fails.
#                                     e2e_contains TEXT [ROW] and e2e_screen_is TEXT, the tests
#                                     behind the waits above, combine into such a COMMAND.
#   e2e_expect_modes_restored         After the end: the terminal's modes (stty) are as before.
#   e2e_modes                         The terminal's modes now (stty -g), whoever set them.
# Files
#   e2e_home_station_file LAT_D LAT_M LAT_S N|S LON_D LON_M LON_S E|W LOCATOR
#                                     Prints the bytes of the home station file the program
#                                     writes for that station.
# Acting on the program
#   e2e_resize COLUMNS ROWS           Resizes the window (the program gets SIGWINCH).
#   e2e_signal SIGNAL                 Sends SIGNAL (e.g. TERM) to the program.
# Verdicts
#   e2e_expect_eq ACTUAL EXPECTED WHAT    Fails the test with WHAT unless equal.
#   e2e_fail MESSAGE                  Shows MESSAGE and the screen, ends the test with status 1.
#   e2e_pass                          Ends the test with status 0.
# The tmux server and the temporary directory are removed however the script ends.

set -u

E2E_TIMEOUT=${E2E_TIMEOUT:-20}
E2E_BEFORE_TEXT=${E2E_BEFORE_TEXT:-"e2e: the shell before the program"}
E2E_BEFORE_START=${E2E_BEFORE_START:-true}
E2E_TERM=${E2E_TERM:-tmux-256color}
E2E_LOCALE=${E2E_LOCALE:-C.UTF-8}
E2E_WRAPPER=${E2E_WRAPPER:-}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qth-e2e.XXXXXX")
E2E_WORK=$E2E_DIR/work
E2E_SOCKET=qth-e2e-$$-$RANDOM
E2E_RUNS=0
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$E2E_WORK"
export LC_ALL=C.UTF-8

e2e_tmux() { tmux -u -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server 2>/dev/null
  chmod -R u+w "$E2E_DIR" 2>/dev/null  # a test may have made its work directory read-only
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_need_tmux() {
  command -v tmux >/dev/null && command -v python3 >/dev/null && return 0
  . "$E2E_ROOT/scripts/deps.sh"
  qth_need_packages tmux locales python3 || exit 1
}

e2e_absolute_program() {
  [ -x "$1" ] || e2e_fail "no program at $1"
  echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# Opens the window on a fresh tmux server, running COMMAND (shell words).
e2e_open_pane() {
  local columns=$1 rows=$2 command=$3
  e2e_need_tmux
  # A script may start the program more than once. Each run gets a server of
  # its own: a server that is still going down refuses a new session.
  e2e_tmux kill-server 2>/dev/null
  E2E_RUNS=$((E2E_RUNS + 1))
  E2E_SOCKET=qth-e2e-$$-$RANDOM-$E2E_RUNS
  rm -f "$E2E_DIR"/{go,pid,status,output,modes.before,modes.after}
  cat >"$E2E_DIR/tmux.conf" <<EOF
set -g default-terminal $E2E_TERM
set -g status off
set -g escape-time 0
set -g history-limit 50
EOF
  e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x "$columns" -y "$rows" \
    "LC_ALL=$E2E_LOCALE $command" || e2e_fail "tmux did not start"
  e2e_tmux pipe-pane -o -t e2e "cat >> '$E2E_DIR/output'"
  : >"$E2E_DIR/output"
}

e2e_start() {
  local program columns=${2:-80} rows=${3:-25}
  program=$(e2e_absolute_program "$1") || exit 1
  # The program waits for "go" so that the bell counter is in place first.
  cat >"$E2E_DIR/run.sh" <<EOF
printf '%s\n' '$E2E_BEFORE_TEXT'
while [ ! -e '$E2E_DIR/go' ]; do sleep 0.02; done
cd '$E2E_WORK' && $E2E_BEFORE_START
stty -g > '$E2E_DIR/modes.before'
bash -c 'echo \$\$ > "\$1/pid"; shift; exec "\$@"' run '$E2E_DIR' $E2E_WRAPPER '$program'
status=\$?
stty -g > '$E2E_DIR/modes.after'
echo \$status > '$E2E_DIR/status'
exec sleep infinity  # keeps the pane, and what the program left on it, to be looked at
EOF
  e2e_open_pane "$columns" "$rows" "bash '$E2E_DIR/run.sh'"
  e2e_wait_for "$E2E_BEFORE_TEXT"
  touch "$E2E_DIR/go"
}

e2e_start_shell() {
  e2e_open_pane "${1:-80}" "${2:-25}" "PS1='\[\e[0m\]\$ ' bash --norc --noprofile -i"
  e2e_wait_for '$'
}

e2e_shell_line() {
  e2e_type "$1"
  e2e_keys Enter
}

e2e_shell_start() {
  local program
  program=$(e2e_absolute_program "$1") || exit 1
  e2e_shell_line "cd '$E2E_WORK' && stty -g > '$E2E_DIR/modes.before'"
  e2e_poll "the shell's modes" test -s "$E2E_DIR/modes.before"
  e2e_shell_line "bash -c 'echo \$\$ > \"\$1/pid\"; exec \"\$2\"' run '$E2E_DIR' '$program'"
}

e2e_program_gone() { ! kill -0 "$(cat "$E2E_DIR/pid")" 2>/dev/null; }

e2e_shell_end() {
  e2e_poll "the program to end" e2e_program_gone
  e2e_shell_line "status=\$?; stty -g > '$E2E_DIR/modes.after'; echo \$status > '$E2E_DIR/status'"
}

e2e_type() { e2e_tmux send-keys -t e2e -l -- "$1"; }
e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }
e2e_bytes() { e2e_tmux send-keys -t e2e -H "$@"; }

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }
e2e_screen_escapes() { e2e_tmux capture-pane -p -e -N -t e2e; }
e2e_cursor() {
  e2e_tmux display-message -p -t e2e '#{cursor_y} #{cursor_x} #{cursor_flag}' |
    awk '{ print $1 + 1, $2 + 1, $3 }'
}
e2e_row() { e2e_screen | sed -n "${1}p"; }
e2e_text() {
  local line
  line=$(e2e_row "$1")
  printf '%-*s' "$3" "${line:$(($2 - 1)):$3}"
}

# Every cell of the pane as "ROW<tab>COL<tab>FG<tab>BG<tab>CHAR", following
# the SGR escapes from the top (tmux carries colours over from one row to
# the next) and turning the terminal's colours back into PC ones: ANSI's
# sixteen by number, the 256-colour entries and colours given by value as
# the nearest of the PC's; "d" is the terminal's default colour. A row that
# ends early is blank in the colours left set. scripts/screen_cells.py reads
# the capture, as it does for the other drivers of the program's screen.
e2e_cells() {
  local width
  width=$(e2e_tmux display-message -p -t e2e '#{pane_width}')
  e2e_screen_escapes | python3 "$E2E_ROOT/scripts/screen_cells.py" "$width"
}

e2e_cell_colours() {
  e2e_cells | awk -F'\t' -v r="$1" -v c="$2" '$1 == r && $2 == c { print $3, $4; exit }'
}

e2e_seen_colour() {
  e2e_cells | awk -F'\t' -v r="$1" -v c="$2" -v n="${3:-1}" '
    $1 == r && $2 >= c && $2 < c + n {
      if ($5 == "\342\226\210") seen = $3; else if ($5 == " ") seen = $4; else { other = 1; exit }
      colour = (colour == "" || colour == seen) ? seen : "mixed"
    }
    END { if (!other) print colour }'
}

e2e_screen_seen() {
  e2e_cells | awk -F'\t' '
    $2 == 1 && NR > 1 { printf "\n" }
    { if ($5 == "\342\226\210") printf "  - %s", $3; else if ($5 == " ") printf "  - %s", $4;
      else printf "%s %s %s", $5, $3, $4; printf "|" }
    END { printf "\n" }'
}

e2e_output() { cat "$E2E_DIR/output"; }
e2e_bells() { tr -cd '\007' <"$E2E_DIR/output" | wc -c | tr -d ' '; }

# Polls until the command (the arguments after WHAT) succeeds.
e2e_poll() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "timed out waiting for $what"
    sleep 0.05
  done
}

e2e_contains() {
  local screen
  if [ -n "${2:-}" ]; then screen=$(e2e_row "$2"); else screen=$(e2e_screen); fi
  [[ $screen == *"$1"* ]]
}
e2e_lacks() { ! e2e_contains "$@"; }
e2e_screen_is() { [ "$(e2e_screen)" == "$1" ]; }
e2e_has_bells() { [ "$(e2e_bells)" -ge "$1" ]; }

e2e_wait_for() { e2e_poll "\"$1\"" e2e_contains "$1" "${2:-}"; }
e2e_wait_gone() { e2e_poll "\"$1\" to go" e2e_lacks "$1" "${2:-}"; }
e2e_wait_screen() { e2e_poll "the screen" e2e_screen_is "$1"; }
e2e_wait_bells() { e2e_poll "$1 bells" e2e_has_bells "$1"; }

e2e_wait_exit() {
  e2e_poll "the program to end" test -s "$E2E_DIR/status"
  cat "$E2E_DIR/status"
}

e2e_modes() { stty -F "$(e2e_tmux display-message -p -t e2e '#{pane_tty}')" -g; }

e2e_expect_modes_restored() {
  e2e_expect_eq "$(cat "$E2E_DIR/modes.after")" "$(cat "$E2E_DIR/modes.before")" "terminal modes"
}

e2e_home_station_file() {
  printf 'QTHGRIDS VER. 3 \226 HOME STATION DATA FILE\r\n%-14s%-14s%-14s%s\r\n%-14s%-14s%-14s%s\r\n%s\r\n' \
    " $1" " $2" " $3" "$4" " $5" " $6" " $7" "$8" "$9"
}

e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }
e2e_signal() { kill -s "$1" "$(cat "$E2E_DIR/pid")"; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_screen >&2 2>/dev/null
  exit 1
}

e2e_expect_eq() {
  [ "$1" == "$2" ] || e2e_fail "$3: got \"$1\", expected \"$2\""
}

e2e_pass() { exit 0; }
