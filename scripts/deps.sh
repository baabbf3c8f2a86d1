# Sourced by the run and test commands: installs the Debian packages they
# need when run as root, and otherwise names the ones to install.
qth_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2 && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 && return 0
    echo "apt-get could not install: ${missing[*]}" >&2
    return 1
  fi
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  return 1
}

QTH_BUILD_PACKAGES=(g++ cmake make pkg-config libncurses-dev)
# The end-to-end tests read the screen in tmux, its cells with Python; the
# rotator's tests talk to Hamlib's rotctld.
QTH_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux locales python3
  libhamlib-utils)
# ./scripts/test-windows and ./scripts/package-windows: the mingw-w64 cross
# compiler with the POSIX thread model, GoogleTest's source to build for it,
# wine to run what it builds, and zip and unzip.
QTH_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  googletest wine wine64 python3 zip unzip)
# Only scripts/package needs these: the Debian package tools, lintian and man.
QTH_PACKAGE_PACKAGES=(dpkg-dev file groff-base lintian man-db)
# Only scripts/fuzz needs these: clang and its libFuzzer and sanitizer runtimes.
QTH_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# ./scripts/measure drives the program in a pseudo-terminal from Python and
# reads its peak memory from GNU time.
QTH_MEASURE_PACKAGES=(python3 time)
# ./scripts/bench-batch times the batch against GeographicLib's GeodSolve,
# builds the yardstick of its digits with the benchmarks, makes its seeded
# input with Python and reads the peak memory from GNU time.
QTH_BENCH_BATCH_PACKAGES=(geographiclib-tools libbenchmark-dev python3 time)
# ./scripts/bench-position times `position -` against a loop over Hamlib's
# library, built with the benchmarks.
QTH_BENCH_POSITION_PACKAGES=(libhamlib-dev libbenchmark-dev python3 time)
# Only ./scripts/screenshots needs these: xterm under a virtual X server, its
# window dump tool and the font the pictures are taken in.
QTH_SCREENSHOT_PACKAGES=(xterm xvfb x11-apps fonts-dejavu-core tmux python3)
