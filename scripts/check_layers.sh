#!/usr/bin/env bash
# Fails when a file of the door includes a header from a layer above its own.
# Layers, bottom up: host, door (the call's core), bbsfiles, the jobs
# (uploads, request, compare: each its own folder, none including another),
# program (the sequence and the exit path).
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
    case "$1" in
        host) echo 0 ;;
        door) echo 1 ;;
        bbsfiles) echo 2 ;;
        uploads|request|compare) echo 3 ;;
        program) echo 4 ;;
        *) echo "" ;;
    esac
}

status=0
for folder in host door bbsfiles uploads request compare program; do
    [ -d "$folder" ] || continue
    own=$(rank "$folder")
    while IFS= read -r hit; do
        file=${hit%%:*}
        header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")
        top=${header%%/*}
        [ "$top" = "$header" ] && continue      # a header beside the file
        theirs=$(rank "$top")
        [ -n "$theirs" ] || continue
        if (( theirs > own )) || { (( theirs == own )) && [ "$top" != "$folder" ]; }; then
            echo "layer check: $file includes $header from a layer above its own" >&2
            status=1
        fi
    done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $status
