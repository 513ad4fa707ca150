#!/usr/bin/env bash
# Fails when a C++ file of the door does not follow the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror 2>/tmp/filewarden-format.$$; then
    sed -n 1,40p /tmp/filewarden-format.$$ >&2
    rm -f /tmp/filewarden-format.$$
    echo "format check: run  git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
    exit 1
fi
rm -f /tmp/filewarden-format.$$
