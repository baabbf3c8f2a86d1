#!/usr/bin/env bash
# A fresh clone used in the order a newcomer uses it: ./scripts/run first,
# which configures build/ for the program alone (the default preset), the
# benchmarks built there still without the tests, then ./scripts/test in
# the same build directory (the test preset), which must configure the
# tests there and run them rather than report success on none.
#
#   tests/fresh_clone_test.sh [COMMIT]     (default HEAD; uncommitted
#                                           changes are not in the clone)
#
# The tests run are a cheap subset, the unit tests without the soak and the
# oracle (QTH_CTEST_FLAGS to change); QTH_CMAKE_FLAGS goes on to every
# build.
# Not a CTest test: it runs CTest itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/qth-fresh-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "fresh clone: $*" >&2
  exit 1
}

git clone -q --no-checkout "$root" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
cd "$work/clone"

# With no terminal the program is built and then refuses to start.
status=0
./scripts/run </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'terminal' "$work/run.err"; then
  cat "$work/run.err" >&2
  fail "./scripts/run without a terminal: status $status, expected 1 and a word about the terminal"
fi
[ -x build/qthgrids ] || fail "./scripts/run built no build/qthgrids"

# Called from another folder, the program reads the home station there.
mkdir "$work/caller"
printf 'QTHGRIDS VER. 3 \226 HOME STATION DATA FILE\r\n%-14s%-14s%-14sN\r\n%-14s%-14s%-14sW\r\nIO91WM\r\n' \
  51 30 30 0 7 39 >"$work/caller/QTHGR30.DAT"
answer=$(cd "$work/caller" && "$work/clone/scripts/run" path FN20 --format=tsv 2>"$work/run.err" | tail -n 1) ||
  { cat "$work/run.err" >&2; fail "./scripts/run path FN20 from another folder failed"; }
[ "${answer%%$'\t'*}" = IO91WM ] ||
  fail "./scripts/run from another folder did not start from its QTHGR30.DAT: $answer"

# The benchmarks build in that same directory, still without the tests.
status=0
{ cmake --preset default -DQTH_BENCH=ON ${QTH_CMAKE_FLAGS:-} &&
  cmake --build --preset default -j "${QTH_JOBS:-$(nproc)}" --target bench; } >"$work/bench.log" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/bench.log" >&2
  fail "the benchmarks without the tests: status $status"
fi

export QTH_CTEST_FLAGS=${QTH_CTEST_FLAGS:--LE e2e|soak|oracle}
status=0
./scripts/test >"$work/test.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/test.log" >&2
  fail "./scripts/test after ./scripts/run: status $status"
fi
tail -n 4 "$work/test.log"
grep -Eq '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' "$work/test.log" ||
  fail "./scripts/test after ./scripts/run ran no test"
echo "fresh clone: ./scripts/run then ./scripts/test built and ran the tests"
