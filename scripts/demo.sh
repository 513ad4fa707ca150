#!/usr/bin/env bash
# Builds the door and runs one job on a fresh sample board, on this terminal only.
# Usage: scripts/demo.sh [S|U|D|A]   (S, the comparison, when none is given)
set -euo pipefail
cd "$(dirname "$0")/.."

job="${1:-S}"
case "$job" in
    S) switches=(S T30) ;;
    U) switches=(U) ;;
    D) switches=('DC:\DOWNLOAD' FA1 XA2 T30) ;;
    A) switches=(A) ;;
    *) echo "usage: scripts/demo.sh [S|U|D|A]" >&2; exit 2 ;;
esac

echo "building the door into build/ ..."
cmake -S . -B build -DFILEWARDEN_TESTS=OFF -DFILEWARDEN_BENCH=OFF >/dev/null
cmake --build build -j --target filewarden make_sample_board >/dev/null

board=build/sample-board
rm -rf "$board"
build/make_sample_board "$board"
if [ "$job" = D ]; then
    mkdir -p "$board/drive_c/DOWNLOAD"
fi

# No B switch: the call is local, so nothing goes to a remote line.
cd "$board"
exec ../filewarden "${switches[@]}"
