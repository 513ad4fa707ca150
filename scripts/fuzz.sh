#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz/ and runs every one for a bounded time from its seed corpus, all at once.
# Fails when any target finds a fault; the input that found it is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS]     seconds per target, 20 unless given
#   scripts/fuzz.sh SECONDS NAME  only the target NAME (config_fuzz, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
only=${2:-}
build=build-fuzz

scripts/install_packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DFILEWARDEN_FUZZ=ON -DFILEWARDEN_TESTS=OFF -DFILEWARDEN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings="$root/$build/findings"
logs="$root/$build/logs"
mkdir -p "$findings" "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
names=()
for target in "$build"/fuzz/*_fuzz; do
    name=$(basename "$target")
    [[ -n "$only" && "$name" != "$only" ]] && continue
    seeds="$root/tests/fuzz/corpus/$name"
    [ -d "$seeds" ] || { echo "no seed corpus for $name (tests/fuzz/corpus/$name)" >&2; exit 1; }
    mkdir -p "$work/$name"
    # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
    "$root/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work/$name" "$seeds" >"$logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz target to run" >&2; exit 1; }

status=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then result=ok; else result=FINDING; status=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
    printf '%-22s %10s runs  %s\n' "$name" "${runs:-?}" "$result"
    if [ "$result" != ok ]; then
        grep -E 'ERROR|broken property|runtime error|Test unit written' "$logs/$name.log" | head -5
        echo "    full log: $logs/$name.log"
    fi
done
exit $status
