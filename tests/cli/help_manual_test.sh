# --help and the manual page say the same: the usage lines name, command by
# command, the options of the manual's synopsis, and the page's footer
# carries the program's version. $1 is the program, $2 its version, $3 the
# manual page.
set -u
qthgrids=$1
version=$2
manual=$3
failures=0

# "COMMAND: OPTION OPTION ..." a line a command, the options sorted.
help_usage() {
  "$qthgrids" --help | awk '
    /^Usage:/ { on = 1; next }
    on && /^$/ { exit }
    on && /^  qthgrids/ { command = ($2 ~ /^-/ || $2 == "") ? "-" : $2 }
    on { print command "\t" $0 }' |
    while IFS=$'\t' read -r command line; do
      grep -oE -- '(^|[[ ])--?[a-z]+(-[a-z]+)*' <<<"${line#*qthgrids}" | tr -d '[ ' | sed "s/^/$command /"
    done | sort -u | awk '{ options[$1] = options[$1] " " $2 } END { for (c in options) print c ":" options[c] }' | sort
}
manual_synopsis() {
  sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$manual" | awk '
    /^\.B qthgrids/ { command = ($3 == "" || $3 ~ /^\\/) ? "-" : $3 }
    /^\.B qthgrids$/ { command = "-" }
    { print command "\t" $0 }' |
    while IFS=$'\t' read -r command line; do
      grep -oE -- '(\\-)+[a-z]+(\\-[a-z]+)*' <<<"$line" | sed 's/\\//g' | sed "s/^/$command /"
    done | sort -u | awk '{ options[$1] = options[$1] " " $2 } END { for (c in options) print c ":" options[c] }' | sort
}

help=$(help_usage)
page=$(manual_synopsis)
if [ "$help" != "$page" ] || [ -z "$help" ]; then
  printf 'FAIL: the usage lines and the synopsis name different options\n--help:\n%s\nmanual:\n%s\n' \
    "$help" "$page" >&2
  failures=$((failures + 1))
fi
if ! head -n 1 "$manual" | grep -qF "\"qthgrids $version\""; then
  printf 'FAIL: the manual footer is not "qthgrids %s": %s\n' "$version" "$(head -n 1 "$manual")" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
