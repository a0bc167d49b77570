#!/usr/bin/env bash
# Installs what the viewer needs, builds it in Release, prepares the demo card and starts the viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh build run
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release

demo="$top/demo-card"
if [ -x build/release/tools/nuvoviewer-gen ]; then
    build/release/tools/nuvoviewer-gen demo-card "$demo"
    # On a first run, let the folder browser start at the demo card.
    settings="${XDG_CONFIG_HOME:-$HOME/.config}/nuvoviewer/nuvoviewer.ini"
    if [ ! -e "$settings" ]; then
        mkdir -p "$(dirname "$settings")"
        printf '[SYSTEM]\nDIR=%s/\n' "$demo" >"$settings"
    fi
    echo "Demo card: $demo"
    [ $# -eq 0 ] && set -- "$demo"
else
    echo "The demo card generator is not built yet; the viewer starts without it."
fi
exec build/release/src/app/nuvoviewer "$@"
