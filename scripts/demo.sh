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
# The request's download directory C:\DOWNLOAD is build/sample-board/drive_c/DOWNLOAD,
# through the board's link C: to drive_c.
download="$board/drive_c/DOWNLOAD"
if [ "$job" = U ]; then
    # The board tests its archives through the wrappers of the DOS archivers' names.
    export PATH="$PWD/tools/archivers:$PATH"
fi
if [ "$job" = D ]; then
    mkdir -p "$download"
    echo "file request: type 1 or 2, then names such as README.TXT or *.ZIP, then Enter"
fi

# No B switch: the call is local, so nothing goes to a remote line.
(cd "$board" && ../filewarden "${switches[@]}")
if [ "$job" = D ]; then
    echo "copied into $download:"
    ls -l "$download"
    echo "requests logged in $board/xferdwl.log"
fi
if [ "$job" = U ]; then
    uploads="$board/drive_c/FILES/UPLOADS"
    echo "accepted, in $board/newupl.log:"
    cat "$board/newupl.log"
    echo "refused, in $board/radupli.log:"
    cat "$board/radupli.log"
    echo "left in $uploads, and its list (the old one in files.bAK):"
    ls "$uploads"
    cat "$uploads/files.bbs"
fi
