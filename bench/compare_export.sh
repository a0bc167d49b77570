#!/usr/bin/env bash
# Clip export beside ffmpeg doing the same work: 60 s of a two-camera 1080p30 recording, both
# cameras scaled to 960 x 540 side by side on a 1920 x 1080 picture, H.264 by libx264 veryfast
# CRF 20, no sound. Ours also draws every overlay (time, speed, position, G-sensor and the route
# map over local tiles). Wall time, CPU time (user + system) and peak resident memory
# (/usr/bin/time) of each run; the runs alternate so both see the same load. The machine's load
# changes from run to run: compare the rows of one run with each other, never with another
# run's; on a busy machine the CPU times tell the work apart better than the wall times.
#
#   bench/compare_export.sh BUILD [FILE] [RUNS]
#
# BUILD: a build folder (nuvoviewer-cli, tools/nuvoviewer-gen, tools/nuvoviewer-tiles). FILE: a
# two-camera recording of at least 60 s; without one, one is generated:
#   BUILD/tools/nuvoviewer-gen write 20261214_093000_N1.mp4 --cameras 2 --size 1920x1080 \
#       --duration 60 --detailed
# RUNS: runs of each program (default 3); the medians are compared.
set -euo pipefail

build=$(cd "$1" && pwd)
runs=${3:-3}
state=$(mktemp -d /tmp/nv-export-bench.XXXXXX)
trap 'rm -rf "$state"' EXIT

if [ -n "${2:-}" ]; then
    file=$(realpath "$2")
else
    mkdir -p "$state/card"
    file="$state/card/20261214_093000_N1.mp4"
    echo "generating $file ..."
    "$build/tools/nuvoviewer-gen" write "$file" --cameras 2 --size 1920x1080 --duration 60 --detailed
fi
"$build/tools/nuvoviewer-tiles" "$state/tiles" >/dev/null 2>&1
mkdir -p "$state/out"

ffmpeg_cmd=(ffmpeg -nostdin -v error -i "$file" -t 60 -filter_complex
    "[0:v:0]scale=960:540[a];[0:v:1]scale=960:540[b];[a][b]hstack,pad=1920:1080:0:270"
    -c:v libx264 -preset veryfast -crf 20 -an -f mp4 -y "$state/out/ffmpeg.mp4")
ours_cmd=("$build/nuvoviewer-cli" export "$file" --from 0 --to 60 --out "$state/out/ours.mp4"
    --layout side --size 1080 --overlay time,speed,position,g,map --tiles "$state/tiles"
    --no-sound)

# "WALL_SECONDS KB CPU_SECONDS" of one run.
measure() {
    /usr/bin/time -f "%e %M %U %S" -o "$state/time" "$@" >/dev/null 2>"$state/err" || {
        echo "failed: $*" >&2
        cat "$state/err" >&2
        exit 1
    }
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$state/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "recording: $file"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ffmpeg: ${ffmpeg_cmd[*]}"
echo "ours:   ${ours_cmd[*]}"
: >"$state/ffmpeg.rows"
: >"$state/ours.rows"
for i in $(seq "$runs"); do
    # Each goes first every other run, so a change of load does not favour one of them.
    if [ $((i % 2)) -eq 1 ]; then
        f=$(measure "${ffmpeg_cmd[@]}")
        o=$(measure "${ours_cmd[@]}")
    else
        o=$(measure "${ours_cmd[@]}")
        f=$(measure "${ffmpeg_cmd[@]}")
    fi
    read -r fw fk fc <<<"$f"
    read -r ow ok oc <<<"$o"
    echo "run $i: ffmpeg ${fw} s (cpu ${fc} s) ${fk} KB; ours ${ow} s (cpu ${oc} s) ${ok} KB"
    echo "$f" >>"$state/ffmpeg.rows"
    echo "$o" >>"$state/ours.rows"
done
ft=$(cut -d' ' -f1 "$state/ffmpeg.rows" | median)
fm=$(cut -d' ' -f2 "$state/ffmpeg.rows" | median)
fc=$(cut -d' ' -f3 "$state/ffmpeg.rows" | median)
ot=$(cut -d' ' -f1 "$state/ours.rows" | median)
om=$(cut -d' ' -f2 "$state/ours.rows" | median)
oc=$(cut -d' ' -f3 "$state/ours.rows" | median)
echo "median: ffmpeg ${ft} s (cpu ${fc} s) ${fm} KB; ours ${ot} s (cpu ${oc} s) ${om} KB"
awk -v o="$ot" -v f="$ft" -v oc="$oc" -v fc="$fc" -v m="$om" -v fm="$fm" 'BEGIN {
    printf "time ratio ours/ffmpeg = %.3f (budget 1.15), cpu ratio %.3f; peak memory %.0f MB (budget 300; ffmpeg %.0f MB)\n",
        o / f, oc / fc, m / 1024, fm / 1024 }'
