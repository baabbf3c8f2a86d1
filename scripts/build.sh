# shellcheck shell=bash
# Sourced by the commands that build: every one builds a preset of
# CMakePresets.json, in that preset's own folder (build/ for default and
# test, build-NAME for the others).
#
#   qth_build PRESET [TARGET...]
#
# configures the preset with QTH_CMAKE_FLAGS after its options (CI gives
# -DQTH_WERROR=ON), then builds the targets named, or all, with QTH_JOBS
# jobs (default: one a CPU).
qth_jobs() { echo "${QTH_JOBS:-$(nproc)}"; }

qth_build() {
  local preset=$1 targets=()
  shift
  [ $# -eq 0 ] || targets=(--target "$@")
  # shellcheck disable=SC2086  # QTH_CMAKE_FLAGS is split into its options
  cmake --preset "$preset" ${QTH_CMAKE_FLAGS:-}
  cmake --build --preset "$preset" -j "$(qth_jobs)" "${targets[@]}"
}
