#!/usr/bin/env bash
# Installs the Debian packages of the given groups (see packages.txt) that are not installed yet.
# Usage: scripts/install-deps.sh build run test
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=()
for group in "$@"; do
    line=$(grep -E "^${group}:" "$here/packages.txt" || true)
    if [ -z "$line" ]; then
        echo "install-deps: unknown group '$group'" >&2
        exit 2
    fi
    read -r -a pkgs <<<"${line#*:}"
    wanted+=("${pkgs[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
