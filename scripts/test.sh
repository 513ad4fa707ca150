#!/usr/bin/env bash
# Builds the door and every test, and runs them all in parallel.
#   scripts/test.sh             the ordinary build, in build/
#   scripts/test.sh --sanitize  with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DFILEWARDEN_SANITIZE=OFF -DFILEWARDEN_TESTS=ON -DFILEWARDEN_BENCH=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
    build=build-sanitize
    options=(-DFILEWARDEN_SANITIZE=ON -DFILEWARDEN_TESTS=ON -DFILEWARDEN_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

scripts/install_packages.sh
scripts/check_layers.sh

cores=$(nproc)
# The end-to-end runs spend most of their time in the door's pauses, so run more than the cores.
jobs=$(( cores > 8 ? cores : 8 ))

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" -j"$cores"
ctest --test-dir "$build" -j"$jobs" --output-on-failure
if [[ "$build" == build-sanitize ]]; then scripts/fuzz.sh 20; fi  # every fuzz target, 20 s each, all at once
