#!/usr/bin/env bash
# Times converting a folder of BMP files to .rgb files with rgbconv's command line:
# one at a time, all processors at once through xargs -P, as the README shows, and
# rgbconv's own -t rgb -j N.
# Files go to tmpfs (/dev/shm) where there is one. Medians of several passes, each
# pass checked against the first conversion's outputs.
#
#   [JOBS=N] bench/folder.sh build/release/rgbconv [IMAGES] [SIDE] [PASSES]   # nproc, 64 1024 5
set -euo pipefail
binary=$(realpath "$1")
images=${2:-64}
side=${3:-1024}
passes=${4:-5}
jobs=${JOBS:-$(nproc)}

base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/rgbconv-folder-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((3 * side * side)) /dev/urandom > seed.rgb
for i in $(seq -w 1 "$images"); do
    # Each image differs, so that a mix-up of names shows in the check.
    { printf '%s' "$i"; tail -c +$((${#i} + 1)) seed.rgb; } > "image $i.rgb"
    "$binary" -s "${side}x$side" "image $i.rgb" "image $i.bmp"
    mv "image $i.rgb" "image $i.expected"
done
rm seed.rgb

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1e6}'; }
one_at_a_time() {
    for f in ./*.bmp; do "$binary" "$f" "${f%.bmp}.rgb"; done
}
in_parallel() {
    find . -maxdepth 1 -name '*.bmp' -print0 | sed -z 's/\.bmp$//' |
        xargs -0 -P "$jobs" -I{} "$binary" {}.bmp {}.rgb
}
with_t() {
    "$binary" -t rgb -j "$jobs" ./*.bmp
}
check() {
    for f in ./*.expected; do cmp -s "$f" "${f%.expected}.rgb" || { echo "wrong output: ${f%.expected}.rgb"; exit 1; }; done
    rm -f ./*.rgb
}

declare -a serial parallel own
for _ in $(seq "$passes"); do
    start=$(now_ms); one_at_a_time; end=$(now_ms); check
    serial+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
    start=$(now_ms); in_parallel; end=$(now_ms); check
    parallel+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
    start=$(now_ms); with_t; end=$(now_ms); check
    own+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
s=$(median "${serial[@]}")
p=$(median "${parallel[@]}")
t=$(median "${own[@]}")
echo "$images images of ${side}x$side, BMP to .rgb, $passes passes, $jobs processors"
echo "one at a time:     $s ms median"
echo "xargs -P $jobs:       $p ms median"
echo "-t rgb -j $jobs:     $t ms median"
awk -v s="$s" -v p="$p" -v t="$t" 'BEGIN {printf "speed-up:          %.1fx (xargs), %.1fx (-t)\n", s / p, s / t}'
