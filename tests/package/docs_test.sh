#!/usr/bin/env bash
# The generated manual pages render without a warning; the bash completion is valid bash and
# offers every command that --help lists; the programs print their version and help without a
# display. Usage: docs_test.sh DOCS_DIR VERSION NUVOVIEWER_CLI [NUVOVIEWER]
set -u
docs=$1
version=$2
cli=$3
viewer=${4:-}
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

pages=("$docs"/*.1)
[ -f "${pages[0]}" ] || fail "no manual pages in $docs"
for page in "${pages[@]}"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
done

completion="$docs/nuvoviewer-cli.bash"
bash -n "$completion" || fail "$completion is not valid bash"
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in nuvoviewer-cli --help"
offered=$(bash --norc -c 'source "$1" && COMP_WORDS=(nuvoviewer-cli "") && COMP_CWORD=1 &&
    _nuvoviewer_cli && printf "%s\n" "${COMPREPLY[@]}"' - "$completion")
for command in $commands; do
    grep -qxF -- "$command" <<<"$offered" || fail "the completion does not offer $command"
done
[ "$("$cli" --version)" = "nuvoviewer-cli $version" ] || fail "nuvoviewer-cli --version"
if [ -n "$viewer" ]; then
    # An X server that is not there: a program that opened a window would fail.
    headless=(env -u WAYLAND_DISPLAY DISPLAY=:99999 QT_QPA_PLATFORM=xcb)
    [ "$("${headless[@]}" "$viewer" --version)" = "nuvoviewer $version" ] ||
        fail "nuvoviewer --version"
    "${headless[@]}" "$viewer" --help | grep -q '^Usage: nuvoviewer ' || fail "nuvoviewer --help"
fi
exit $failed
