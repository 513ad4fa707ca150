#!/usr/bin/env bash
# Plants one include at a time in a copy of the door's folders and runs scripts/check_layers.sh on
# the copy: each forbidden include must fail it with a line naming the planted file, each allowed
# one must pass, and the tree as it stands must pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=$root/scripts/check_layers.sh

copy=$(mktemp -d "${TMPDIR:-/tmp}/check_layers.XXXXXX")
trap 'rm -rf "$copy"' EXIT
for folder in host door bbsfiles uploads request compare program; do
    cp -R "$root/$folder" "$copy/"
done

# verdict | planted file | the include planted in it
cases=$(cat <<'EOF'
fail | door/planted.cpp             | #include <unistd.h>
fail | door/planted.h               | #include <sys/stat.h>
fail | door/planted.cpp             | #include <csignal>
fail | bbsfiles/planted.cpp         | #include <sys/stat.h>
fail | bbsfiles/planted.h           | #  include <poll.h>
fail | uploads/planted.cpp          | #include <unistd.h>
fail | request/planted.cpp          | #include <sys/wait.h>
fail | compare/planted.h            | # include<termios.h>
fail | program/planted.cpp          |   #include <spawn.h>
fail | uploads/planted.cpp          | #include "fcntl.h"
fail | program/planted.cpp          | #include "tests/support/temp_dir.h"
fail | host/planted.cpp             | #include "tools/board_writer.h"
fail | uploads/planted.cpp          | #include "bench/measured_run.h"
fail | request/planted.cpp          | #include <tests/support/door_run.h>
fail | bbsfiles/planted.cpp         | #include "../tests/support/temp_dir.h"
fail | request/planted.cpp          | #include "uploads/upload_verification.h"
fail | uploads/planted.h            | #  include "compare/compare_with_others.h"
fail | compare/planted.cpp          | #include "../request/fulfil_request.h"
fail | door/planted.cpp             | #include "door/../program/exit_path.h"
fail | bbsfiles/planted.cpp         | #include "uploads/after_call.h"
fail | door/planted.cpp             | #include <bbsfiles/file_areas.h>
fail | host/planted.h               | #  include "door/call_state.h"
fail | uploads/planted.cpp          | #include "program/main_sequence.h"
pass | host/planted.cpp             | #include <sys/stat.h>
pass | host/planted.cpp             | #  include <poll.h>
pass | door/planted.cpp             | #include <cerrno>
pass | door/planted.cpp             | #include "host/console.h"
pass | uploads/planted.cpp          | #  include "bbsfiles/file_areas.h"
pass | program/planted.cpp          | #include "uploads/upload_verification.h"
pass | request/planted.cpp          | #include "request_texts.h"
pass | compare/planted.cpp          | #include "../bbsfiles/user_files.h"
EOF
)

trim() { sed -E 's/^[[:space:]]+|[[:space:]]+$//g' <<<"$1"; }

failures=0
report() {
    echo "check_layers_test: $*" >&2
    failures=$((failures + 1))
}

if ! out=$("$check" 2>&1); then report "the tree as it stands fails: $out"; fi
if ! out=$("$check" "$copy" 2>&1); then report "the copy of the tree fails: $out"; fi
if out=$("$check" "$copy/host" 2>&1); then report "a tree without the door's folders passes"; fi

while IFS='|' read -r verdict file include; do
    verdict=$(trim "$verdict")
    file=$(trim "$file")
    include=${include# }
    printf '// A file planted by the layer check'\''s test.\n#include <string>\n\n%s\n\nint planted();\n' \
        "$include" >"$copy/$file"
    status=0
    out=$("$check" "$copy" 2>&1) || status=$?
    rm -f "$copy/$file"
    case "$verdict" in
        fail)
            if (( status == 0 )); then
                report "$file with '$include' passes"
            elif ! grep -qF "$file" <<<"$out"; then
                report "$file with '$include' fails without naming the file: $out"
            fi ;;
        pass)
            if (( status != 0 )); then report "$file with '$include' fails: $out"; fi ;;
    esac
done <<<"$cases"

if (( failures > 0 )); then
    echo "check_layers_test: $failures case(s) wrong" >&2
    exit 1
fi
echo "check_layers_test: $(wc -l <<<"$cases") planted cases and the tree as it stands"
