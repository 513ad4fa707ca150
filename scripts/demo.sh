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

for tool in cmake c++; do
    if ! command -v "$tool" >/dev/null; then
        echo "the demo needs cmake and a C++20 compiler; on Debian: sudo apt-get install cmake g++ make" >&2
        exit 1
    fi
done
echo "building the door into build/ ..."
cmake -S . -B build -DFILEWARDEN_TESTS=OFF -DFILEWARDEN_BENCH=OFF >/dev/null
cmake --build build -j --target filewarden filewarden-caller make_sample_board >/dev/null

board=build/sample-board
rm -rf "$board"
if [ "$job" = A ]; then
    # The board after its last call: the caller uploaded one file that passes, one that does not.
    build/make_sample_board "$board" after-call
else
    build/make_sample_board "$board"
fi
# The request's download directory C:\DOWNLOAD is build/sample-board/drive_c/DOWNLOAD,
# through the board's link C: to drive_c.
download="$board/drive_c/DOWNLOAD"
if [ "$job" = U ] || [ "$job" = A ]; then
    # The board tests its archives through the wrappers of the DOS archivers' names.
    export PATH="$PWD/tools/archivers:$PATH"
fi
if [ "$job" = D ]; then
    echo "file request: type 1 or 2, then names such as README.TXT or *.ZIP, then Enter"
fi

# What the demo shows besides the door's screen is printed once the door has ended, below
# that screen: the door clears the terminal at its start, and its frame would hide text printed
# while it is drawn.
label() {
    echo
    echo "== $1"
}
# The last caller's five counters written back in after-call mode: files uploaded, files
# downloaded, Kb uploaded, Kb downloaded, Kb downloaded today. Mary Walker is record 4.
last_caller_counters() {
    printf '  uploads, downloads, Kb up, Kb down, Kb today:'
    od -An -tu2 -j $((4 * 158 + 136)) -N10 "$board/drive_c/RA/USERS.BBS"
}
# The caller's four flag sets in EXITINFO.BBS, A to D, each as its flags 1 to 8 (1 for a flag
# that is set), then the same counters as above.
caller_record() {
    local letters=(A B C D) set byte flags bit
    for set in 0 1 2 3; do
        byte=$(od -An -tu1 -j $((361 + set)) -N1 "$board/EXITINFO.BBS" | tr -d ' ')
        flags=""
        for bit in 0 1 2 3 4 5 6 7; do flags+=$(( (byte >> bit) & 1 )); done
        echo "  flag set ${letters[$set]}: $flags"
    done
    printf '  uploads, downloads, Kb up, Kb down, Kb today:'
    od -An -tu2 -j $((241 + 136)) -N10 "$board/EXITINFO.BBS"
}
if [ "$job" = A ]; then
    record_before=$(last_caller_counters)
fi
if [ "$job" = D ]; then
    record_before=$(caller_record)
fi

# No B switch: the call is local, so nothing goes to a remote line. In after-call mode the
# speed of the last call comes from LASTCALL.BBS, and with no caller on line the screen is
# the operator's only.
(cd "$board" && ../filewarden "${switches[@]}")
# Below the door's 80 x 25 screen: its last row, then a new line (the terminal scrolls when it
# has no more rows).
if [ "$job" != S ] && [ -t 1 ]; then printf '\033[25;1H\n'; fi
if [ "$job" = D ]; then
    label "the caller's record in EXITINFO.BBS before the request (switches FA1 and XA2)"
    echo "$record_before"
    label "the caller's record after the request"
    caller_record
    label "requests logged in $board/xferdwl.log"
    cat "$board/xferdwl.log" 2>/dev/null || echo "  (none: nothing was requested)"
    label "copied into $download"
    ls -l "$download"
fi
if [ "$job" = U ] || [ "$job" = A ]; then
    label "accepted, in $board/newupl.log"
    cat "$board/newupl.log"
    label "refused, in $board/radupli.log"
    cat "$board/radupli.log"
fi
if [ "$job" = U ]; then
    uploads="$board/drive_c/FILES/UPLOADS"
    label "left in $uploads, and its list (the old one in files.bAK)"
    ls "$uploads"
    cat "$uploads/files.bbs"
fi
if [ "$job" = A ]; then
    label "Mary Walker's record in USERS.BBS before the check"
    echo "$record_before"
    label "Mary Walker's record after the check"
    last_caller_counters
fi
