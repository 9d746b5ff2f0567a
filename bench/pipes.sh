#!/usr/bin/env bash
# Peak memory and time of conversions through pipes: every pair of the layouts that have
# a "-" form, at SIZE x SIZE, with both ends piped, with only the input piped (a file
# out) and with only the output piped (a file in). Inputs on tmpfs where there is one.
# Peak RSS comes from GNU time; the time is the median of RUNS runs of the whole pipeline
# (cat, rgbconv, cat), after `cat` alone for comparison.
# Usage: bench/pipes.sh path/to/rgbconv [SIZE] [RUNS]
set -euo pipefail
rgbconv=$(realpath "$1")
size=${2:-4096}
runs=${3:-5}
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/rgbconv-pipes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

grep -m1 'model name' /proc/cpuinfo | sed 's/.*: /processor: /'
head -c $((size * size * 3)) /dev/urandom > in.rgb
layouts=(rgb cpi cli bmp ppm)
for l in "${layouts[@]}"; do
    [ "$l" = rgb ] || "$rgbconv" -s "${size}x$size" in.rgb "in.$l"
done

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
timed() { # timed COMMAND: the median wall time in ms of RUNS runs
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        bash -c "$1" > /dev/null
        end=$(date +%s%N)
        echo $(((end - start) / 1000000))
    done | median
}
echo "cat | cat of the planar file: $(timed "cat in.rgb | cat > out.bin") ms"
echo
echo "| from | to | piped | peak RSS MiB | ms |"
echo "| --- | --- | --- | --- | --- |"
for from in "${layouts[@]}"; do
    for to in "${layouts[@]}"; do
        sized=""
        [ "$from" = bmp ] || [ "$from" = ppm ] || sized="-s ${size}x$size"
        for piped in both input output; do
            case $piped in
                both) command="cat in.$from | $rgbconv $sized $from:- $to:- | cat > out.bin" ;;
                input) command="cat in.$from | $rgbconv $sized $from:- out.$to" ;;
                output) command="$rgbconv $sized in.$from $to:- | cat > out.bin" ;;
            esac
            # The peak of rgbconv alone: GNU time around it, inside the pipeline.
            rss_command=${command/$rgbconv/\/usr\/bin\/time -f %M -o rss $rgbconv}
            bash -c "$rss_command" > /dev/null
            rss=$(awk '{printf "%.1f", $1 / 1024}' rss)
            echo "| $from | $to | $piped | $rss | $(timed "$command") |"
        done
    done
done
