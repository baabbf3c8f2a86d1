# The end-to-end helpers of tests/e2e with the program run under wine: the
# pane an xterm, whose Home and End wine's console reads, and the prefix
# shared by every test of a run, since wine's first start in a fresh one is
# slow. Source it from a test script as tests/e2e's lib.sh is sourced.
E2E_TERM=${E2E_TERM:-xterm-256color}
export WINEPREFIX=${WINEPREFIX:?the wine prefix to run in} WINEDEBUG=-all
E2E_WRAPPER=${E2E_WRAPPER:-wine}
# wine's first start in a fresh prefix takes a while.
E2E_TIMEOUT=${E2E_TIMEOUT:-120}
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
