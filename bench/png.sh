#!/usr/bin/env bash
# Writes a SIZE x SIZE photograph-like picture (a plasma fractal with a little noise)
# from .ppm to .png with rgbconv at its default and at --compression=1 and 9, beside
# ImageMagick's `convert in.ppm out.png`, pnmtopng and Pillow's save, each at its
# default; then reads rgbconv's PNG back to .ppm with each of them and with
# png_decode_floor, libspng's own decode loop (the floor: bench/png_decode_floor.cpp,
# built by the bench preset). All in one run, on tmpfs: each command RUNS times back to
# back, after IDLE seconds of rest. Prints the processor, each command's median wall
# time, its peak RSS (GNU time) and the file's size, and checks every read picture.
#
#     bench/png.sh build/release/rgbconv [SIZE] [RUNS] [IDLE] [FLOOR]
#
# FLOOR is the png_decode_floor program, build/bench/bench/png_decode_floor unless given.
set -euo pipefail
rgbconv=$(realpath "$1")
size=${2:-4096}
runs=${3:-5}
idle=${4:-3}
floor=$(realpath "${5:-$(dirname "$0")/../build/bench/bench/png_decode_floor}")
pillow=$(for p in python3 /usr/bin/python3; do "$p" -c 'import PIL' 2>/dev/null && { echo "$p"; break; }; done)
work=$(mktemp -d "${TMPDIR:-/dev/shm}/png-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "processor: $(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -1), $(nproc) cores"
convert -seed 7 -size "${size}x${size}" plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 photo.ppm

# timed TITLE FILE COMMAND...: RUNS runs after IDLE seconds; the median wall time, the
# largest peak RSS, and the size of FILE.
timed() {
    local title=$1 file=$2 times=() rss=0
    shift 2
    sleep "$idle"
    for _ in $(seq "$runs"); do
        /usr/bin/time -o time.txt -f '%e %M' "$@" > /dev/null
        read -r seconds kib < time.txt
        times+=("$seconds")
        [ "$kib" -gt "$rss" ] && rss=$kib
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
    printf '%-40s %6.2f s %8.1f MiB %12s bytes\n' "$title" "$median" "$(echo "$rss / 1024" | bc -l)" \
        "$( [ -e "$file" ] && stat -c %s "$file" || echo -)"
}

echo "writing ${size} x ${size} .ppm to .png: median of $runs, peak RSS, size"
timed "rgbconv (default, --compression=2)" default.png "$rgbconv" photo.ppm default.png
timed "rgbconv --compression=1" one.png "$rgbconv" --compression=1 photo.ppm one.png
timed "rgbconv --compression=9" nine.png "$rgbconv" --compression=9 photo.ppm nine.png
timed "convert photo.ppm out.png" magick.png convert photo.ppm magick.png
timed "pnmtopng photo.ppm" netpbm.png bash -c 'pnmtopng photo.ppm > netpbm.png'
[ -n "$pillow" ] && timed "Pillow Image.save" pillow.png "$pillow" -c \
    "from PIL import Image; Image.open('photo.ppm').save('pillow.png')"

echo "reading rgbconv's default .png to .ppm"
timed "rgbconv default.png back.ppm" back.ppm "$rgbconv" default.png back.ppm
timed "png_decode_floor (libspng alone)" floor.ppm "$floor" default.png floor.ppm
timed "convert default.png back.ppm" magick-back.ppm convert default.png magick-back.ppm
timed "pngtopnm default.png" netpbm-back.ppm bash -c 'pngtopnm default.png > netpbm-back.ppm'
[ -n "$pillow" ] && timed "Pillow Image.open().save(.ppm)" pillow-back.ppm "$pillow" -c \
    "from PIL import Image; Image.open('default.png').save('pillow-back.ppm')"
for f in back.ppm floor.ppm magick-back.ppm netpbm-back.ppm; do
    cmp "$f" photo.ppm
done
