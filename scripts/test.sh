#!/usr/bin/env bash
# Builds the door and every test, and runs them all in parallel.
#   scripts/test.sh             the ordinary build, in build/
#   scripts/test.sh --sanitize  with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --quick     (with or without --sanitize) leaves out the tests labelled slow: the
#                               one that waits out a minute of the door's time; ctest -LE slow does
#                               the same in a build already made. CI runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DFILEWARDEN_SANITIZE=OFF -DFILEWARDEN_TESTS=ON -DFILEWARDEN_BENCH=ON)
selection=()
for argument in "$@"; do
    case "$argument" in
        --sanitize)
            build=build-sanitize
            options=(-DFILEWARDEN_SANITIZE=ON -DFILEWARDEN_TESTS=ON -DFILEWARDEN_BENCH=OFF)
            export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
            export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
        --quick) selection=(-LE slow) ;;
        *) echo "usage: scripts/test.sh [--sanitize] [--quick]" >&2; exit 2 ;;
    esac
done

scripts/install_packages.sh
scripts/check_layers.sh
scripts/check_format.sh

cores=$(nproc)
# A sanitizer build of an end-to-end test takes about half a gigabyte: compile no more at
# once than the memory free now holds, so a small machine or a busy one does not run out.
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
build_jobs=$(( available_kb / 600000 ))
(( build_jobs > cores )) && build_jobs=$cores
(( build_jobs < 1 )) && build_jobs=1
# The end-to-end runs spend much of their time waiting on the door, so run more than the cores.
jobs=$(( cores > 8 ? cores : 8 ))

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" -j"$build_jobs"
ctest --test-dir "$build" -j"$jobs" --output-on-failure "${selection[@]}"
if [[ "$build" == build-sanitize ]]; then scripts/fuzz.sh 20; fi  # every fuzz target, 20 s each, all at once
