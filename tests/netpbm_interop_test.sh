#!/usr/bin/env bash
# Netpbm files both ways against ImageMagick and netpbm's own programs: the PGM, PPM and
# PAM files they write, of 8 and 16 bits, grey, colour and alpha, read by rgbconv as
# their own decodes give them; every file rgbconv writes read back by them sample for
# sample; the 16-bit and alpha round trips byte for byte; pipes both ways; bad headers
# refused in one line.
# Usage: tests/netpbm_interop_test.sh path/to/rgbconv
# Exit status 77 (skipped) when ImageMagick or netpbm is missing, unless CI is set.
set -euo pipefail
tests_dir=$(dirname "$(realpath "$0")")
rgbconv=$(realpath "$1")

if ! convert -version 2>/dev/null | grep -q ImageMagick || ! command -v pamfile > /dev/null; then
    echo "ImageMagick or netpbm is not installed"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$tests_dir/interop_checks.sh"
# ImageMagick's own decode of a file as raw samples, two bytes high first: "rgba", "rgb" or "gray".
decoded() { # decoded FILE MAP
    convert "$1" -depth 16 -endian MSB "$2:-"
}
same_as_decoded() { # same_as_decoded FILE MAP RAW
    cmp <(decoded "$1" "$2") "$3"
}
export -f decoded same_as_decoded

# An asymmetric picture of 16-bit samples, and its alpha: a gradient with marks near a
# corner, so that swapped channels, flipped rows and skewed rows all show.
picture=(-size 61x37 gradient:'#ff2000-#0040ff' -fill '#20ff80' -draw 'point 0,0' -fill '#ffff00' -draw 'point 1,0')
convert "${picture[@]}" -alpha off -depth 16 rgb16.pam
convert "${picture[@]}" -alpha set -channel A -fx 'i / w' +channel -depth 16 rgba16.pam
convert rgba16.pam -colorspace Gray -depth 16 grey_alpha16.pam
convert rgb16.pam -colorspace Gray -depth 16 pgm:grey16.pgm
convert rgb16.pam -depth 8 rgb8.pam
convert rgba16.pam -depth 8 rgba8.pam
convert rgb16.pam -depth 8 ppm:rgb8.ppm
pamdepth 65535 rgb8.ppm > rgb16.ppm
ppmtopgm rgb8.ppm | pamdepth 65535 > alpha.pgm
pamstack -tupletype RGB_ALPHA rgb16.ppm alpha.pgm > stacked.pam 2> /dev/null
pamchannel -infile stacked.pam 3 > channel.pam  # the alpha plane alone: no tuple type, DEPTH 1
pamdepth 1000 rgb16.ppm > thousand.ppm
pamdepth 300 stacked.pam > three_hundred.pam

echo "netpbm files read by rgbconv as ImageMagick and netpbm decode them"
for recipe in "rgb16.pam rgb48be rgb" "rgba16.pam rgba64be rgba" "rgb8.pam rgb48be rgb" "rgba8.pam rgba64be rgba" \
              "grey16.pgm gray16be gray" "rgb16.ppm rgb48be rgb" "stacked.pam rgba64be rgba"; do
    read -r file format map <<< "$recipe"
    check "rgbconv reads ImageMagick's or netpbm's $file sample for sample" \
        bash -c "'$rgbconv' $file -F $format $file.cpi && cmp $file.cpi <(convert $file -depth 16 -endian MSB $map:-)"
done
check "rgbconv reads pamchannel's PAM of no tuple type as grey, as pamtopnm does" \
    bash -c "'$rgbconv' channel.pam -F gray16be channel.cpi && cmp channel.cpi <(pamtopnm -assume channel.pam | convert - -depth 16 -endian MSB gray:-)"
check "a largest value of 1000 reads as pamdepth 65535 scales it" \
    bash -c "'$rgbconv' thousand.ppm thousand-back.ppm && pamdepth 65535 thousand.ppm | cmp - thousand-back.ppm"
check "a PAM of 300 levels with alpha reads as pamdepth 65535 scales it" \
    bash -c "'$rgbconv' three_hundred.pam three_hundred-back.pam && pamdepth 65535 three_hundred.pam | cmp - three_hundred-back.pam"
check "an 8-bit PAM's 16-bit raw file is its samples times 257, as ImageMagick widens them" \
    bash -c "'$rgbconv' rgba8.pam -F rgba64be wide.cpi && same_as_decoded rgba8.pam rgba wide.cpi"

echo "the 16-bit and alpha round trips, byte for byte"
for file in rgb16.pam rgba16.pam grey_alpha16.pam rgba8.pam grey16.pgm rgb16.ppm stacked.pam; do
    check "$file to ${file%.*} again is the same file" bash -c "'$rgbconv' $file again-$file && cmp $file again-$file"
done
check "a 16-bit PAM through a 16-bit PPM back to PAM is the same file" \
    bash -c "'$rgbconv' rgb16.pam through.ppm && '$rgbconv' through.ppm through.pam && cmp rgb16.pam through.pam"
check "a 16-bit grey PAM through a PGM back to PAM is the same file" \
    bash -c "pamchannel -tupletype GRAYSCALE -infile rgb16.pam 0 > red.pam && '$rgbconv' red.pam red.pgm && '$rgbconv' red.pgm red-back.pam && cmp red.pam red-back.pam"

echo "what rgbconv writes, read back by netpbm and ImageMagick"
convert rgba16.pam -depth 16 -endian LSB rgba:raw.cpi  # the picture as a little-endian raw dump
"$rgbconv" -s 61x37 -f rgba64le raw.cpi written.pam
"$rgbconv" -s 61x37 -f rgba64le raw.cpi written.ppm
"$rgbconv" -s 61x37 -f rgba64le raw.cpi written.pgm
"$rgbconv" -s 61x37 -f rgba64le raw.cpi -F gray16be luma.cpi  # a grey raw file of the same luma
check "pamfile reads rgbconv's PAM as 61 x 37, 4 samples of 65535, RGB_ALPHA" \
    bash -c "pamfile written.pam | grep -q 'PAM, 61 by 37 by 4 maxval 65535' && pamfile written.pam | grep -q 'Tuple type: RGB_ALPHA'"
check "rgbconv's PAM is ImageMagick's own PAM of the picture" cmp written.pam rgba16.pam
check "ImageMagick reads rgbconv's PAM sample for sample" \
    bash -c "cmp <(convert written.pam -depth 16 -endian LSB rgba:-) raw.cpi"
check "pamfile reads rgbconv's PPM as 16-bit" bash -c "pamfile written.ppm | grep -q 'PPM raw, 61 by 37  maxval 65535'"
check "rgbconv's 16-bit PPM is pamtopnm's of its PAM (alpha dropped)" bash -c "pamtopnm written.pam | cmp - written.ppm"
check "ImageMagick reads rgbconv's PPM sample for sample" \
    bash -c "cmp <(convert written.ppm -depth 16 -endian MSB rgb:-) <(convert rgba16.pam -depth 16 -endian MSB rgb:-)"
check "pamfile reads rgbconv's PGM as 16-bit" bash -c "pamfile written.pgm | grep -q 'PGM raw, 61 by 37  maxval 65535'"
check "ImageMagick reads rgbconv's PGM as its luma" bash -c "same_as_decoded written.pgm gray luma.cpi"
check "the luma is round(0.299 R + 0.587 G + 0.114 B) of ImageMagick's decode" \
    python3 -c "
import struct, subprocess, sys
rgb = subprocess.run(['convert', 'rgba16.pam', '-depth', '16', '-endian', 'MSB', 'rgb:-'], capture_output=True).stdout
v = struct.unpack('>%dH' % (len(rgb) // 2), rgb)
luma = [(299 * v[i] + 587 * v[i + 1] + 114 * v[i + 2] + 500) // 1000 for i in range(0, len(v), 3)]
sys.exit(open('luma.cpi', 'rb').read() != struct.pack('>%dH' % len(luma), *luma))"
"$rgbconv" rgb8.ppm written8.pam
"$rgbconv" rgb8.ppm written8.pgm
check "pamfile reads rgbconv's 8-bit PAM of a PPM as RGB of 255" \
    bash -c "pamfile written8.pam | grep -q 'PAM, 61 by 37 by 3 maxval 255' && pamfile written8.pam | grep -q 'Tuple type: RGB$'"
check "pamtopnm of it gives the PPM back" bash -c "pamtopnm written8.pam | cmp - rgb8.ppm"
check "rgbconv's 8-bit PGM is within 1 of ppmtopgm's luma" \
    python3 -c "
import subprocess, sys
theirs = subprocess.run(['ppmtopgm', 'rgb8.ppm'], capture_output=True).stdout
ours = open('written8.pgm', 'rb').read()
sys.exit(len(ours) != len(theirs) or ours[:15] != theirs[:15] or any(abs(a - b) > 1 for a, b in zip(ours, theirs)))"

echo "pipes both ways"
check "netpbm's 16-bit PPM through rgbconv's PAM pipe to pamtopnm" \
    bash -c "pamdepth 65535 rgb8.ppm | '$rgbconv' ppm:- pam:- | pamtopnm | cmp - rgb16.ppm"
check "ImageMagick's alpha PAM through rgbconv's pipes keeps every byte" \
    bash -c "convert rgba16.pam pam:- | '$rgbconv' pam:- pam:- | cmp - rgba16.pam"
check "a PGM pipe into ImageMagick" \
    bash -c "cat grey16.pgm | '$rgbconv' pgm:- pgm:- | convert pgm:- -depth 16 -endian MSB gray:- | cmp - <(decoded grey16.pgm gray)"
check "a raw stream into a PAM pipe into pamfile" \
    bash -c "cat raw.cpi | '$rgbconv' -s 61x37 -f rgba64le cpi:- pam:- | pamfile | grep -q 'PAM, 61 by 37 by 4 maxval 65535'"

echo "bad headers: exit 1, one line, nothing written"
printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 0\nMAXVAL 255\nENDHDR\n' > depth0.pam
printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n0123456789' > depth5.pam
printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 0\nENDHDR\n01' > maxval0.pam
printf 'P5\n2 1\n65536\n0123' > maxval65536.pgm
printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n012345' > no_endhdr.pam
head -c 30 rgba16.pam > truncated.pam
for bad in depth0.pam depth5.pam maxval0.pam maxval65536.pgm no_endhdr.pam truncated.pam; do
    check "$bad: exit 1, one line, nothing written" \
        bash -c "'$rgbconv' $bad out-$bad.ppm 2> $bad.err; [ \$? = 1 ] && [ \$(wc -l < $bad.err) = 1 ] && grep -q '^rgbconv: $bad: ' $bad.err && [ ! -e out-$bad.ppm ]"
done

[ "$failures" -eq 0 ] || { echo "$failures netpbm interop checks failed"; exit 1; }
echo "all netpbm interop checks passed"
