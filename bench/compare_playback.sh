#!/usr/bin/env bash
# Real-time playback of one two-camera recording, the viewer beside its references in one run:
# CPU (cores) and resident memory of each program's whole process tree, sampled from /proc by
# "nuvoviewer-bench tree". The machine's load changes from run to run: compare the rows of one
# run with each other, never with another run's.
#
#   bench/compare_playback.sh BUILD FILE [SECONDS] [ROWS]
#
# BUILD: a build folder (src/app/nuvoviewer, nuvoviewer-bench, tools/nuvoviewer-tiles). FILE: a
# recording of at least SECONDS + 10 s (default 60), e.g.
#   BUILD/tools/nuvoviewer-gen write rec.mp4 --cameras 2 --size 1920x1080 --duration 75 --detailed
# ROWS: a comma-separated subset of floor,mpv-null,mpv-x11,viewer-offscreen,viewer-x11 (default
# all). The X rows run on a private Xvfb without GPU (software OpenGL); server_cpu_cores is the X
# server's own share and is not part of cpu_cores. The viewer plays with its small map over local
# tiles and sound into whatever PulseAudio server PULSE_SERVER names (none: a silent clock).
# threads= splits the main process's CPU by thread name; the viewer rows add own_cpu_cores, the
# viewer's own work (decoding, converting, reading the file and the window thread) without the
# threads of its sound and of the browser engine, which the floor has no counterpart of.
# NV_BASELINE=PROGRAM adds the rows base-offscreen and base-x11 with another build of the viewer
# (a copy of src/app/nuvoviewer from before a change), so both are measured under the same load.
set -euo pipefail

build=$(cd "$1" && pwd)
file=$(realpath "$2")
seconds=${3:-60}
rows=${4:-floor,mpv-null,mpv-x11,viewer-offscreen,viewer-x11,base-offscreen,base-x11}
baseline=${NV_BASELINE:-}
warmup=8
bench="$build/nuvoviewer-bench"

state=$(mktemp -d /tmp/nv-compare.XXXXXX)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$state"
}
trap cleanup EXIT

want() { [[ ",$rows," == *",$1,"* ]]; }

# The viewer's own work out of a tree line's threads= field: its window thread (named after the
# program), its decoders and converters (nv-video*) and its reader (nv-demux).
own_cores() {
    local line=$1 main=$2
    tr ' ' '\n' <<<"$line" | sed -n 's/^threads=//p' | tr ',' '\n' |
        awk -F: -v main="$main" '$1 == main || $1 ~ /^nv-(video|demux)/ { sum += $2 }
            END { printf "%.3f", sum }'
}

row() {
    local name=$1
    shift
    printf '%-17s ' "$name"
    local out
    if ! out=$("$bench" tree --warmup "$warmup" --seconds "$seconds" "$@" 2>"$state/$name.err"); then
        echo "failed:"
        cat "$state/$name.err"
        return
    fi
    if [ -n "${own_main:-}" ]; then out="$out own_cpu_cores=$(own_cores "$out" "$own_main")"; fi
    echo "$out"
}

if want mpv-x11 || want viewer-x11 || want base-x11; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
fi

# The viewer's own settings: the small map over local tiles, work files in private folders.
mkdir -p "$state/config/nuvoviewer" "$state/run" "$state/home"
chmod 700 "$state/run"
"$build/tools/nuvoviewer-tiles" "$state/tiles" >/dev/null
cat >"$state/config/nuvoviewer/nuvoviewer.ini" <<EOF
[SYSTEM]
MAP=1
[MAP]
TILES=file://$state/tiles/{z}/{x}/{y}.png
EOF
# The browser engine runs with the flags the viewer chooses itself, not a test run's.
viewer_env=(env -u QTWEBENGINE_CHROMIUM_FLAGS HOME="$state/home" XDG_CONFIG_HOME="$state/config" XDG_RUNTIME_DIR="$state/run")
if [ "$(id -u)" = 0 ]; then viewer_env+=(QTWEBENGINE_DISABLE_SANDBOX=1); fi

stack="[vid1][vid2]hstack[vo]"
# Cameras of different heights (a 4K front beside a 1080p rear) are set side by side on black.
heights=$(ffprobe -v error -select_streams v -show_entries stream=height -of csv=p=0 "$file" |
    head -2 | sort -u | wc -l)
if [ "$heights" -gt 1 ]; then stack="[vid1][vid2]xstack=inputs=2:layout=0_0|w0_0:fill=black[vo]"; fi
echo "recording: $file; ${seconds}s after ${warmup}s of warm-up; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
if want floor; then
    row floor -- ffmpeg -nostdin -v error -re -i "$file" -map 0:v:0 -map 0:v:1 -f null -
fi
if want mpv-null; then
    row mpv-null -- mpv --no-config --really-quiet --vo=null --ao=null \
        --lavfi-complex="$stack" "$file"
fi
if want mpv-x11; then
    row mpv-x11 --server "$xvfb_pid" -- env DISPLAY="$display" mpv --no-config --really-quiet \
        --vo=x11 --ao=null --lavfi-complex="$stack" "$file"
fi
viewer_rows() {
    local prefix=$1 program=$2
    local own_main
    own_main=$(basename "$program" | cut -c1-15)
    if want "$prefix-offscreen"; then
        row "$prefix-offscreen" -- "${viewer_env[@]}" QT_QPA_PLATFORM=offscreen "$program" "$file"
    fi
    if want "$prefix-x11"; then
        row "$prefix-x11" --server "$xvfb_pid" -- "${viewer_env[@]}" DISPLAY="$display" \
            QT_QPA_PLATFORM=xcb "$program" "$file"
    fi
}
if [ -n "$baseline" ]; then viewer_rows base "$baseline"; fi
viewer_rows viewer "$build/src/app/nuvoviewer"
