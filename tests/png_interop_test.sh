#!/usr/bin/env bash
# PNG files and other programs. A corpus made by ImageMagick, Pillow and netpbm in every
# colour type and depth, with palettes, tRNS and interlacing, is read by rgbconv
# against each tool's own decode: to .ppm at the file's depth, alpha dropped (16 bits
# at maxval 65535, as pngtopnm writes them), and to .pam and -F rgba64be keeping every
# sample, as pngtopam and ImageMagick decode it. Every PNG rgbconv writes is checked by
# pngcheck and read back by Pillow and ImageMagick pixel for pixel, 16-bit, alpha and
# grey included; PNG to PNG, and PAM back to PNG, keep every sample. A 32-bit BMP with
# an alpha mask (ImageMagick's) goes to PNG with its alpha.
# Usage: tests/png_interop_test.sh path/to/rgbconv
# Exit status 77 (skipped) when a tool is missing or rgbconv has no PNG, unless CI is set.
set -euo pipefail
tests_dir=$(dirname "$(realpath "$0")")
rgbconv=$(realpath "$1")

skip() {
    echo "$1"
    [ -n "${CI:-}" ] && exit 1
    exit 77
}
convert -version 2>/dev/null | grep -q ImageMagick || skip "ImageMagick is not installed"
command -v pnmtopng > /dev/null && command -v pngtopam > /dev/null || skip "netpbm is not installed"
command -v pngcheck > /dev/null || skip "pngcheck is not installed"
# A Python that has Pillow (python3-pil): the system's, where another python3 comes first.
pillow=$(for p in python3 /usr/bin/python3; do "$p" -c 'import PIL' 2>/dev/null && { echo "$p"; break; }; done)
[ -n "$pillow" ] || skip "Pillow is not installed"
if "$rgbconv" -s 1x1 /dev/null png:/dev/null 2>&1 | grep -q "made without"; then
    echo "rgbconv was built without libspng"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$tests_dir/interop_checks.sh"

# 16-bit RGBA, big-endian, of a netpbm file (PGM, PPM or PAM of any largest value, as
# pngtopam writes them): grey as r = g = b, samples scaled to 0..65535, no alpha as
# opaque. Dividing 65535, the largest values of PNG's depths scale exactly.
cat > rgba64.py <<'PY'
import sys

def netpbm(data):
    if data[:2] == b"P7":
        end = data.index(b"ENDHDR\n") + 7
        fields = dict(line.split(None, 1) for line in data[3:end].decode().splitlines() if " " in line)
        return int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"]), int(fields["MAXVAL"]), data[end:]
    words, at = [], 2
    while len(words) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        words.append(int(data[start:at]))
    return words[0], words[1], 1 if data[:2] == b"P5" else 3, words[2], data[at + 1:]

width, height, depth, maxval, pixels = netpbm(open(sys.argv[1], "rb").read())
size = 1 if maxval < 256 else 2
values = [int.from_bytes(pixels[i:i + size], "big") * (65535 // maxval) for i in range(0, width * height * depth * size, size)]
out = bytearray()
for p in range(width * height):
    v = values[p * depth:(p + 1) * depth]
    rgba = [v[0]] * 3 + v[1:] if depth <= 2 else v
    rgba += [65535] * (4 - len(rgba))
    for x in rgba:
        out += x.to_bytes(2, "big")
open(sys.argv[2], "wb").write(out)
PY
# The samples Pillow reads of a PNG file, beside those of a 16-bit RGBA file, at the
# precision of Pillow's mode: 16 bits of grey ("I;16", "I"), else the high byte.
cat > pillow_reads.py <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
expected = open(sys.argv[2], "rb").read()
rgba = [int.from_bytes(expected[i:i + 2], "big") for i in range(0, len(expected), 2)]
if image.mode in ("I;16", "I;16B", "I"):
    read = list(image.getdata())
    wanted = rgba[0::4]
else:
    read = list(image.convert("RGBA").tobytes())
    wanted = [v >> 8 for v in rgba]
sys.exit(read != wanted)
PY
expected_rgba64() { # expected_rgba64 PNG RAW: netpbm's decode, tRNS as alpha
    pngtopam -alphapam "$1" > "$1.pam" && "$pillow" rgba64.py "$1.pam" "$2"
}
magick_rgba64() { # magick_rgba64 PNG RAW
    convert "$1" -endian MSB -depth 16 rgba:"$2"
}

echo "PNG files"
convert -seed 3 -size 45x31 plasma:fractal -depth 8 photo.ppm
for recipe in "grey1 -colorspace Gray -depth 1" "grey2 -colorspace Gray -depth 2" \
              "grey4 -colorspace Gray -depth 4" "grey8 -colorspace Gray -depth 8" \
              "grey16 -colorspace Gray -depth 16" "rgb16 -depth 16" "rgb8 -depth 8" \
              "grey_alpha -colorspace Gray -alpha set -channel A -evaluate set 40% +channel" \
              "grey_alpha16 -colorspace Gray -depth 16 -alpha set -channel A -fx i/w +channel" \
              "rgba8 -alpha set -channel A -evaluate set 40% +channel PNG32" \
              "rgba16 -depth 16 -alpha set -channel A -fx i/w +channel PNG64" \
              "palette -colors 13 PNG8" "palette_trns -colors 9 -transparent-color black -transparent black PNG8"; do
    read -r name options <<< "$recipe"
    format=$(awk '{print $NF}' <<< "$options"); [[ "$format" == PNG* ]] && options=${options% *} || format=PNG
    for interlace in None PNG; do
        # shellcheck disable=SC2086
        convert photo.ppm $options -interlace "$interlace" "$format:im-$name-$interlace.png"
    done
done
"$pillow" - <<'PY'
from PIL import Image
photo = Image.open("photo.ppm")
for mode in ["1", "L", "P", "LA", "RGB", "RGBA", "I;16"]:
    if mode != "I;16":
        picture = photo.convert(mode)
    else:
        picture = Image.frombytes("I;16", photo.size, bytes(b for v in photo.convert("L").tobytes() for b in (v, 255 - v)))
    extra = {"transparency": 0} if mode == "P" else {}
    picture.save(f"pil-{mode.replace(';', '')}.png", **extra)
PY
pnmtopng photo.ppm > netpbm-rgb.png
pnmtopng -interlace photo.ppm > netpbm-interlaced.png
pnmtopng -transparent black photo.ppm > netpbm-trns.png
ppmtopgm photo.ppm | pnmtopng -transparent =gray50 > netpbm-grey-trns.png
pamdepth 65535 photo.ppm | pnmtopng > netpbm-rgb16.png
pamdepth 65535 photo.ppm | pnmtopng -transparent =rgb:ffff/0000/0000 > netpbm-rgb16-trns.png
# The .ppm of a PNG file from its 16-bit RGBA samples: at 16 bits (maxval 65535, as
# pngtopnm writes them) where the file has 16, else at 8, alpha dropped.
ppm_expected() { # ppm_expected RGBA64 PPM DEPTH
    "$pillow" -c "import sys; d = open(sys.argv[1], 'rb').read(); wide = sys.argv[3] == '16'; v = [int.from_bytes(d[i:i + 2], 'big') for i in range(0, len(d), 2)]; body = b''.join(x.to_bytes(2, 'big') if wide else bytes([(x + 128) // 257]) for i, x in enumerate(v) if i % 4 != 3); open(sys.argv[2], 'wb').write(b'P6\n45 31\n%d\n' % (65535 if wide else 255) + body)" "$@"
}
for f in im-*.png pil-*.png netpbm-*.png; do
    base=${f%.png}
    expected_rgba64 "$f" "$base-expected.rgba64"
    depth=$(od -An -tu1 -j24 -N1 "$f" | tr -d ' ')
    ppm_expected "$base-expected.rgba64" "$base-expected.ppm" "$depth"
    check "rgbconv reads $f to .ppm at its depth, alpha dropped, as pngtopam decodes it" \
        bash -c "'$rgbconv' '$f' '$base.ppm' && cmp '$base.ppm' '$base-expected.ppm'"
    if [ "$depth" != 16 ]; then
        convert "$f" -alpha off -depth 8 -type TrueColor "ppm:$base-magick.ppm"
        check "rgbconv reads $f to .ppm as ImageMagick decodes it" same_pixels "$base.ppm" "$base-magick.ppm"
    fi
    check "rgbconv reads $f to .pam keeping every sample, as pngtopam decodes it" \
        bash -c "'$rgbconv' '$f' '$base.pam' && '$pillow' rgba64.py '$base.pam' '$base-pam.rgba64' && cmp '$base-pam.rgba64' '$base-expected.rgba64'"
    check "rgbconv reads $f keeping its samples (-F rgba64be) as pngtopam decodes it" \
        bash -c "'$rgbconv' '$f' -F rgba64be '$base.cpi' && cmp '$base.cpi' '$base-expected.rgba64'"
    if [[ "$f" != pil-1* ]]; then  # ImageMagick reads 1-bit grey as a palette, its tRNS otherwise
        magick_rgba64 "$f" "$base-magick.rgba64"
        check "rgbconv reads $f keeping its samples as ImageMagick decodes it" cmp "$base.cpi" "$base-magick.rgba64"
    fi
    "$rgbconv" "$f" "$base-written.png"
    check "PNG to PNG: pngcheck passes rgbconv's $base-written.png" pngcheck -q "$base-written.png"
    expected_rgba64 "$base-written.png" "$base-written.rgba64"
    check "PNG to PNG: $base-written.png keeps every sample of $f" cmp "$base-written.rgba64" "$base-expected.rgba64"
    magick_rgba64 "$base-written.png" "$base-written-magick.rgba64"
    check "ImageMagick reads $base-written.png pixel for pixel" cmp "$base-written-magick.rgba64" "$base-expected.rgba64"
    check "Pillow reads $base-written.png pixel for pixel" "$pillow" pillow_reads.py "$base-written.png" "$base-expected.rgba64"
done
for base in im-rgba16-None im-grey_alpha16-None pil-I16 im-palette_trns-None; do
    check "$base.pam back to PNG keeps every sample" \
        bash -c "'$rgbconv' '$base.pam' '$base-of-pam.png' && pngtopam -alphapam '$base-of-pam.png' > '$base-of-pam.pam' && '$pillow' rgba64.py '$base-of-pam.pam' '$base-of-pam.rgba64' && cmp '$base-of-pam.rgba64' '$base-expected.rgba64'"
done
check "16-bit RGBA PNG to PNG keeps its colour type and depth" \
    bash -c "pngcheck im-rgba16-None-written.png | grep -q '64-bit RGB+alpha'"
check "16-bit grey PNG to PNG stays 16-bit grey" bash -c "pngcheck pil-I16-written.png | grep -q '16-bit grayscale,'"
check "grey with tRNS to PNG is grey and alpha" bash -c "pngcheck netpbm-grey-trns-written.png | grep -q 'grayscale+alpha'"

# Raw samples of each kind to PNG and back, and to the tools.
for format in rgb24 rgba gray rgb48be rgba64le gray16be bgra; do
    "$rgbconv" im-rgba16-None.png -F "$format" "raw-$format.cpi"
    "$rgbconv" -s 45x31 -f "$format" "raw-$format.cpi" "raw-$format.png"
    check "pngcheck passes rgbconv's PNG of -f $format" pngcheck -q "raw-$format.png"
    check "-f $format to PNG and back gives the same bytes" \
        bash -c "'$rgbconv' 'raw-$format.png' -F '$format' 'back-$format.cpi' && cmp 'raw-$format.cpi' 'back-$format.cpi'"
    magick_rgba64 "raw-$format.png" "raw-$format-magick.rgba64"
    expected_rgba64 "raw-$format.png" "raw-$format.rgba64"
    check "ImageMagick reads rgbconv's PNG of -f $format pixel for pixel" cmp "raw-$format-magick.rgba64" "raw-$format.rgba64"
    check "Pillow reads rgbconv's PNG of -f $format pixel for pixel" "$pillow" pillow_reads.py "raw-$format.png" "raw-$format.rgba64"
done

for level in 0 1 2 5 9; do
    out="written-$level.png"
    "$rgbconv" --compression=$level photo.ppm "$out"
    check "pngcheck passes rgbconv's PNG at --compression=$level" pngcheck -q "$out"
    check "Pillow reads it pixel for pixel" \
        "$pillow" -c "from PIL import Image; import sys; sys.exit(Image.open('$out').convert('RGB').tobytes() != Image.open('photo.ppm').tobytes())"
    check "ImageMagick reads it pixel for pixel" same_pixels "$out" photo.ppm
done
check "a PNG is written to a pipe and read from one" \
    bash -c "cat photo.ppm | '$rgbconv' ppm:- png:- | '$rgbconv' png:- ppm:- | cmp - photo.ppm"
check "an interlaced PNG is read from a pipe" \
    bash -c "cat im-rgb8-PNG.png | '$rgbconv' png:- ppm:- | cmp - im-rgb8-PNG.ppm"
check "an interlaced 16-bit RGBA PNG is read from a pipe, keeping its samples" \
    bash -c "cat im-rgba16-PNG.png | '$rgbconv' png:- -F rgba64be cpi:- | cmp - im-rgba16-PNG-expected.rgba64"
check "--guess gives a PNG file's size from its header" \
    bash -c "[ \"\$('$rgbconv' --guess written-2.png)\" = '45x31 png  from its header' ]"
head -c 300 written-2.png > truncated.png
printf 'xPNG\r\n\032\n' | cat - <(tail -c +9 written-2.png) > signature.png
for bad in truncated signature; do
    check "$bad.png: exit 1, one line, nothing written" \
        bash -c "! '$rgbconv' $bad.png $bad.ppm 2> $bad.err && [ \$(wc -l < $bad.err) = 1 ] && grep -q '^rgbconv: $bad.png: ' $bad.err && [ ! -e $bad.ppm ]"
done

echo "BMP alpha"
convert photo.ppm -alpha set -channel A -fx 'i/w' +channel alpha.png
convert alpha.png BMP:alpha.bmp  # 32 bits, BI_BITFIELDS, an alpha mask in a 124-byte header
"$rgbconv" alpha.bmp alpha-of-bmp.png
check "ImageMagick's 32-bit BMP with alpha goes to PNG as RGBA" bash -c "pngcheck alpha-of-bmp.png | grep -q 'RGB+alpha'"
magick_rgba64 alpha.png alpha-expected.rgba64
magick_rgba64 alpha-of-bmp.png alpha-of-bmp.rgba64
check "its alpha and colours are the BMP's, pixel for pixel" cmp alpha-of-bmp.rgba64 alpha-expected.rgba64
check "from a pipe too, its rows coming bottom-up" \
    bash -c "cat alpha.bmp | '$rgbconv' bmp:- png:- > piped-alpha.png && convert piped-alpha.png -endian MSB -depth 16 rgba:- | cmp - alpha-expected.rgba64"
"$pillow" -c "from PIL import Image; Image.open('alpha.png').save('pillow-alpha.bmp')"  # BI_RGB, no alpha mask
"$rgbconv" pillow-alpha.bmp pillow-alpha.png
check "Pillow's 32-bit BI_RGB BMP, with no alpha mask, goes to PNG as RGB" \
    bash -c "pngcheck pillow-alpha.png | grep -q '24-bit RGB'"

[ "$failures" -eq 0 ] || { echo "$failures PNG interop checks failed"; exit 1; }
echo "all PNG interop checks passed"
