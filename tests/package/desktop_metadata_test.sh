#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass their validators, and every screenshot the
# metadata names is in the repository. Usage: desktop_metadata_test.sh SOURCE_DIR
set -u
top=$1
id=io.github.nuvoviewer.NuvoViewer
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

desktop-file-validate "$top/resources/desktop/$id.desktop" || fail "$id.desktop"
metainfo="$top/resources/desktop/$id.metainfo.xml"
appstreamcli validate --no-net --explain "$metainfo" || fail "$id.metainfo.xml"
prefix=https://raw.githubusercontent.com/nuvoviewer/nuvoviewer/main/
images=$(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo")
[ -n "$images" ] || fail "no screenshots"
for url in $images; do
    case $url in
    "$prefix"*) [ -f "$top/${url#"$prefix"}" ] || fail "$url: not in the repository" ;;
    *) fail "$url: not in the repository's main branch" ;;
    esac
done
exit $failed
