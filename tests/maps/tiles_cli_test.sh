#!/bin/sh
# nuvoviewer-tiles: --help prints its usage, an unknown option is refused, and neither writes a
# folder named after the option.
tiles=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tiles" --help) || fail "--help exited $?"
echo "$out" | grep -q '^usage: nuvoviewer-tiles DIR' || fail "--help printed: $out"
"$tiles" --zoom 3 >/dev/null 2>err && fail "--zoom 3 was accepted"
grep -q 'unknown option --zoom' err || fail "--zoom: $(cat err)"
"$tiles" -x >/dev/null 2>&1 && fail "-x was accepted"
[ -z "$(ls -A | grep -v '^err$')" ] || fail "wrote: $(ls -A)"
"$tiles" out >/dev/null || fail "a folder was refused"
[ -n "$(find out -name '*.png' | head -n 1)" ] || fail "no tiles written"
echo "1 passed, 0 failed"
