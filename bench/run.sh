#!/usr/bin/env bash
# Every benchmark of bench/ in one run on a release build of the door, over large boards written
# by the sample-board writer, gathered into one table: a line a figure with the door's figure
# (CPU time is user + system; the door's pauses are not CPU time), the host tool's or reference
# loop's figure for the same work, their ratio and the goal; then the door's peak memory a job.
#
#   bench/run.sh                 a large real board in a few minutes: 1,000,000 users for the
#                                comparison, 100,000 for the rest, a 1,000,000-line log,
#                                200 areas of 200 files and 200 areas of 2,000
#   bench/run.sh --full          the full sizes: 10,000,000 users, a 2,000,000-line log,
#                                200 areas of 200, of 2,000 and of 20,000 files (5 GB of disk
#                                and 8,000,000 files, many minutes more at first)
#   bench/run.sh --users N --lookup-users N --scan-users N --log-lines N --areas N
#                --files-per-area N        sizes one by one (after --full, they override it;
#                                at least 10,000 log lines, 200 to 999 areas of up to 59,999
#                                files; --files-per-area once for one size of areas)
#   bench/run.sh --boards DIR    where the boards are kept between runs (build-bench/boards)
#
# A goal set only from some size up (where the door's start, a millisecond or two, no longer
# outweighs the work) is shown as "not judged" at a smaller size.
#
# It needs cmake, g++, Google Benchmark, GoogleTest, libvterm and strace
# (scripts/install_packages.sh installs them). Exit status: 0 when every goal is met, 1 when a
# goal is missed, 2 when a benchmark could not run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-bench"
boards="$build/boards"

# The default run's sizes.
users=1000000        # the comparison job of the whole door against cat
lookup_users=100000  # the after-call lookup and write-back against cat, the caller last
scan_users=100000    # the in-process scan against the 1 MB read() loop, from 1,000 users up
log_lines=1000000    # the upload check's log scan against grep
areas=200            # the upload checks and the file request against find and the floor,
files_per_area="200 2000"  # on each of these sizes of areas

usage() { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; }

while (($#)); do
  case "$1" in
    --full)
      users=10000000 lookup_users=1000000 scan_users=1000000 log_lines=2000000
      areas=200 files_per_area="200 2000 20000"
      shift ;;
    --users) users=$2; shift 2 ;;
    --lookup-users) lookup_users=$2; shift 2 ;;
    --scan-users) scan_users=$2; shift 2 ;;
    --log-lines) log_lines=$2; shift 2 ;;
    --areas) areas=$2; shift 2 ;;
    --files-per-area) files_per_area=$2; shift 2 ;;
    --boards) boards=$(realpath -m "$2"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
for size in "$users" "$lookup_users" "$scan_users" "$log_lines" "$areas" $files_per_area; do
  [[ $size =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: a size is a positive number, not '$size'" >&2; exit 2; }
done
for tool in cmake grep find cat strace; do
  command -v "$tool" >/dev/null || {
    echo "run.sh: $tool is missing (scripts/install_packages.sh installs what the benchmarks need)" >&2
    exit 2
  }
done

benches=(bench_fixed_cost bench_user_scan bench_user_file_cpu bench_upload_scan bench_upload_areas
         bench_request_search bench_door_io)
echo "== building a release door and the benchmarks in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFILEWARDEN_TESTS=ON \
  -DFILEWARDEN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target filewarden "${benches[@]}" >/dev/null

logs="$build/bench-logs"
mkdir -p "$boards" "$logs" "$build/tmp"
rm -f "$logs"/*.txt  # the table is of this run's reports alone
# The user-file benchmarks write their files under the temporary directory: keep them on disk.
export TMPDIR="$build/tmp"
failed=0

# Runs one benchmark, its whole report kept in bench-logs/NAME.txt and shown as it comes.
run_bench() {
  local name=$1
  shift
  echo
  echo "== $name $*"
  local started=$SECONDS
  if ! "$build/$name" "$@" 2>&1 | tee "$logs/$name.txt"; then
    # A missed goal also ends a bench with a failure; only a bench without figures failed to run.
    grep -q '^SUMMARY|' "$logs/$name.txt" || { echo "run.sh: $name did not run" >&2; failed=1; }
  fi
  echo "   ($name took $((SECONDS - started)) s)"
}

run_bench bench_fixed_cost
run_bench bench_user_scan --max-users "$scan_users" --benchmark_color=false
run_bench bench_user_file_cpu --users "$users" --lookup-users "$lookup_users"
run_bench bench_upload_scan "$boards/upload-log-$log_lines" --log-lines "$log_lines"
# Each size of areas has its own reports, kept under its size.
for files in $files_per_area; do
  run_bench bench_upload_areas "$boards/upload-areas-${areas}x$files" \
    --areas "$areas" --files-per-area "$files"
  mv "$logs/bench_upload_areas.txt" "$logs/bench_upload_areas-$files.txt"
  run_bench bench_request_search "$boards/request-${areas}x$files" \
    --areas "$areas" --files-per-area "$files"
  mv "$logs/bench_request_search.txt" "$logs/bench_request_search-$files.txt"
done
run_bench bench_door_io

# The table: the ratios and counts first, then the peak memory of each job.
table="$logs/table.txt"
{
  echo "figure|door|reference|ratio|goal|verdict"
  for name in "${benches[@]}"; do grep -h '^SUMMARY|' "$logs/$name"*.txt || true; done |
    cut -d'|' -f2- | grep -v '^peak memory' || true
  for name in "${benches[@]}"; do grep -h '^SUMMARY|' "$logs/$name"*.txt || true; done |
    cut -d'|' -f2- | grep '^peak memory' || true
} | awk -F'|' '
  { rows[NR] = $0; for (i = 1; i <= NF; ++i) if (length($i) > width[i]) width[i] = length($i) }
  END {
    for (r = 1; r <= NR; ++r) {
      n = split(rows[r], field, "|"); line = ""
      for (i = 1; i <= n; ++i) line = line (i < n ? sprintf("%-" width[i] "s  ", field[i]) : field[i])
      print line
    }
  }' >"$table"

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== sizes: --users $users --lookup-users $lookup_users --scan-users $scan_users" \
  "--log-lines $log_lines --areas $areas, files an area: $files_per_area"
cat "$table"
echo "(kept in $table)"

((failed == 0)) || exit 2
grep -q 'MISSED$' "$table" && exit 1
exit 0
