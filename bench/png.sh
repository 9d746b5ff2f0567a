#!/usr/bin/env bash
# Writes a 4096 x 4096 photograph-like picture (a plasma fractal with a little noise)
# from .ppm to .png with rgbconv at its default and at --compression=1 and 9, beside
# ImageMagick's `convert in.ppm out.png` and pnmtopng, in one run; then reads the PNG
# back to .ppm with each. Prints the processor, the medians of the runs and the sizes.
#
#     bench/png.sh build/release/rgbconv [SIZE] [RUNS]
set -euo pipefail
rgbconv=$(realpath "$1")
size=${2:-4096}
runs=${3:-3}
work=$(mktemp -d "${TMPDIR:-/dev/shm}/png-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
lscpu | sed -n 's/^Model name: *//p'
convert -seed 7 -size "${size}x${size}" plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 photo.ppm

median() { # median COMMAND...: the median wall time of RUNS runs, in seconds
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
row() { printf '%-34s %7.2f s %10s bytes\n' "$1" "$2" "$3"; }

echo "writing ${size} x ${size} .ppm to .png"
row "rgbconv (default, 2)" "$(median "$rgbconv" photo.ppm default.png)" "$(stat -c %s default.png)"
row "rgbconv --compression=1" "$(median "$rgbconv" --compression=1 photo.ppm one.png)" "$(stat -c %s one.png)"
row "rgbconv --compression=9" "$(median "$rgbconv" --compression=9 photo.ppm nine.png)" "$(stat -c %s nine.png)"
row "convert photo.ppm out.png" "$(median convert photo.ppm magick.png)" "$(stat -c %s magick.png)"
row "pnmtopng photo.ppm" "$(median bash -c 'pnmtopng photo.ppm > netpbm.png')" "$(stat -c %s netpbm.png)"
echo "reading the PNG (rgbconv's default) to .ppm"
row "rgbconv default.png back.ppm" "$(median "$rgbconv" default.png back.ppm)" "$(stat -c %s back.ppm)"
row "convert default.png back.ppm" "$(median convert default.png magick-back.ppm)" "$(stat -c %s magick-back.ppm)"
cmp back.ppm photo.ppm && cmp magick-back.ppm photo.ppm
