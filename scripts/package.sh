#!/usr/bin/env bash
# Builds the Debian package from a Release build (install prefix /usr) and prints its path as the
# last line of stdout; everything else goes to stderr. Usage: scripts/package.sh [OUTDIR]
# (default build/package). The build folder is build/package-release unless NV_PACKAGE_BUILD
# names a Release build to reuse (the test command passes build/release): it is only
# reconfigured with the prefix /usr, which recompiles nothing, and given its own prefix back after.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=$(realpath -m "${1:-build/package}")
build=$(realpath -m "${NV_PACKAGE_BUILD:-build/package-release}")

scripts/install-deps.sh build package >&2
if [ -n "${NV_PACKAGE_BUILD:-}" ] && [ -f "$build/CMakeCache.txt" ]; then
    before=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    if [ -n "$before" ] && [ "$before" != /usr ]; then
        trap 'cmake -S "$top" -B "$build" -DCMAKE_INSTALL_PREFIX="$before" >/dev/null || true' EXIT
    fi
fi
# Only what the package holds is built (cpack builds nothing with Ninja): not the tests.
generator=(-G Ninja)
[ ! -f "$build/CMakeCache.txt" ] || generator=()
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build "$build" --target nuvoviewer nuvoviewer-cli nv_docs >&2

staging="$build/cpack"
rm -rf "$staging"
(cd "$build" && cpack -G DEB -B "$staging") >&2
debs=("$staging"/nuvoviewer_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package: cpack made no package" >&2
    exit 1
fi
mkdir -p "$out"
rm -f "$out"/nuvoviewer_*.deb
mv "${debs[0]}" "$out/"
deb="$out/$(basename "${debs[0]}")"

# Errors fail the package; the warnings it keeps are explained in the README.
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >&2
fi
echo "$deb"
