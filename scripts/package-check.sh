#!/usr/bin/env bash
# Builds the Debian package from a Release build folder, installs it, runs the installed programs
# and removes the package, checking that nothing of it is left. Prints "PASS: STEP" or
# "FAIL: STEP" for each step and exits non-zero when one fails.
# Usage: scripts/package-check.sh BUILD (the test command runs it in its test environment, which
# the report needs: no display, no network).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=$(realpath -m "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
failed=0

step() {
    local name=$1
    shift
    if "$@"; then
        echo "PASS: $name"
    else
        echo "FAIL: $name"
        failed=1
        return 1
    fi
}

deb=$(NV_PACKAGE_BUILD="$build" scripts/package.sh "$top/build/package" | tail -n 1)
step "package built" test -f "$deb" || exit 1

# A package the user installed is not replaced and removed by a test run.
if [ "$(dpkg-query -W -f='${Status}' nuvoviewer 2>/dev/null)" = "install ok installed" ]; then
    echo "package-check: nuvoviewer is installed on this machine; not installing the new package"
    exit 0
fi
step "package installed" "${sudo[@]}" apt-get install -y -q "$deb" || exit 1
dpkg-query -L nuvoviewer >"$work/files"

version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}
versions() {
    [ "$(/usr/bin/nuvoviewer --version)" = "nuvoviewer $version" ] &&
        [ "$(/usr/bin/nuvoviewer-cli --version)" = "nuvoviewer-cli $version" ]
}
step "installed programs print version $version" versions

report() {
    local recording="$work/20261214_093000_I1.mp4"
    "$build/tools/nuvoviewer-gen" write "$recording" --duration 3 >/dev/null &&
        /usr/bin/nuvoviewer --report "$recording" 1 "$work/report" &&
        [ -s "$work/report/_report.html" ] && [ -s "$work/report/_screen_front.bmp" ]
}
step "installed viewer writes a report" report

step "package removed" "${sudo[@]}" apt-get remove -y -q nuvoviewer

# Every file of the package gone, and every folder of its own (shared folders stay).
nothing_left() {
    local path left=0
    while read -r path; do
        [ -e "$path" ] || [ -L "$path" ] || continue
        if [ ! -d "$path" ] || [[ $path == *nuvoviewer* ]]; then
            echo "left behind: $path"
            left=1
        fi
    done <"$work/files"
    return $left
}
step "nothing of the package left" nothing_left
exit $failed
