#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, saying which;
# where it cannot (not root, no sudo that asks no password, no apt-get), it stops with the
# one command to run.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
while read -r package; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done < scripts/packages.txt
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
echo "the build and the tests need these packages, which are missing: ${missing[*]}"
if ! command -v apt-get >/dev/null; then
    echo "this is no Debian system (no apt-get): install them with its own package manager" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
else
    echo "cannot install them as this user; run:" >&2
    if command -v sudo >/dev/null; then
        echo "    sudo ${install[*]}" >&2
    else
        echo "    su -c '${install[*]}'" >&2
    fi
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may hold no package lists yet: read them once when the install fails.
if ! "${sudo[@]}" "${install[@]}"; then
    "${sudo[@]}" apt-get update
    "${sudo[@]}" "${install[@]}"
fi
