#!/usr/bin/env bash
# Runs the README's recipes, as written there: the line that puts rgbconv on the PATH,
# the ImageMagick recipes on test pictures of several sizes (odd and even widths), the
# pipelines, the folder conversion, and the folder spread over hosts by GNU parallel;
# checks that every layout rgbconv reads or writes agrees with ImageMagick pixel for
# pixel. Then the BMP files that ImageMagick, netpbm,
# Pillow and ffmpeg write, from files and pipes, and PPM files both ways.
# Usage: tests/interop_test.sh README.md path/to/rgbconv
# Exit status 77 (skipped) when ImageMagick is missing, unless CI is set.
set -euo pipefail
tests_dir=$(dirname "$(realpath "$0")")
readme=$(realpath "$1")
binary_dir=$(dirname "$(realpath "$2")")

if ! convert -version 2>/dev/null | grep -q ImageMagick; then
    echo "ImageMagick is not installed"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

# Every bash block between a marker and its end marker, in order.
blocks() { # blocks MARKER-TEXT END-MARKER-TEXT
    awk -v start="<!-- $1" -v end="<!-- $2" 'index($0, start) == 1 {on = 1} index($0, end) == 1 {on = 0}
        on && /^```bash$/ {block = 1; next} block && /^```$/ {block = 0; next} block' "$readme"
}
recipes=$(blocks "interop recipes" "end of interop recipes")
path_recipe=$(blocks "path recipe" "end of path recipe")
folder_recipe=$(blocks "folder recipe" "end of folder recipe")
for recipe in recipes path_recipe folder_recipe; do
    [ -n "${!recipe}" ] || { echo "no $recipe found in $readme"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$tests_dir/interop_checks.sh"

# The PATH line, run where the README says, in a folder laid out like the clone whose
# build/release is the rgbconv under test; the recipes then find rgbconv by name.
mkdir -p "$work/clone/build"
ln -s "$binary_dir" "$work/clone/build/release"
PATH=$(cd "$work/clone" && bash -euo pipefail -c "$path_recipe"$'\n''printf %s "$PATH"')
export PATH
echo "path recipe"
check "puts the rgbconv under test on the PATH" \
    test "$(realpath "$(command -v rgbconv)")" = "$binary_dir/rgbconv"

for size in 7x5 64x9 61x37 1x1; do
    echo "picture $size"
    dir="$work/$size"
    mkdir "$dir"
    # An asymmetric picture: a gradient with a bright mark near one corner, so that
    # swapped channels, flipped rows and skewed rows all show.
    convert -size "$size" -depth 8 gradient:'#ff2000-#0040ff' -fill '#20ff80' -draw 'point 0,0' \
        -fill '#ffff00' -draw 'point 1,0' -alpha off -depth 8 "$dir/photo.png"
    (cd "$dir" && bash -euo pipefail -c "$recipes")

    cd "$dir"
    for f in photo-planes photo-cpi photo-cli photo-bmp pixels-bmp planes-rgb pixels-rgb lines-rgb picture-rgb \
        piped-bmp piped-rgb piped-cli piped-ppm piped-cpi piped-pam android-fb linux-fb camera-16 capture; do
        check "$f.png equals photo.png" same_pixels "$f.png" photo.png
    done
    # rgbconv's raw files against ImageMagick's own exports of the same picture.
    check "the plane files are ImageMagick's gray planes" cmp photo.r planes.r
    check "the .cpi file is ImageMagick's -interlace none" cmp photo.cpi pixels.cpi
    check "the .cli file is ImageMagick's -interlace line" cmp photo.cli lines.cli
    for f in planes pixels lines picture; do
        check "$f.rgb is ImageMagick's -interlace plane" cmp "$f.rgb" photo.rgb
    done
    check "the .bmp file is read by ImageMagick as a 24-bit BMP3" \
        bash -c "identify -format '%m %[bit-depth]' photo.bmp | grep -q '^BMP3\\? 8'"
    cd - > /dev/null
done

# BMP files as ImageMagick writes them by default: a 124-byte information header and
# pixels at byte 138, read as the header says; a 32-bit one refused with its reason.
echo "ImageMagick's own BMP files"
dir="$work/bmp"
mkdir "$dir" && cd "$dir"
convert rose: -alpha off rose.bmp
convert rose: -alpha off -depth 8 -interlace plane rgb:expected.rgb
printf '8 rose 70 46 0\n' | "$binary_dir/rgbconv" > /dev/null 2> rose.err || true
check "row 8 reads ImageMagick's default BMP (124-byte header) pixel for pixel" cmp rose.rgb expected.rgb
check "and says nothing on standard error" test ! -s rose.err
for size in 61x37 7x5 1x1; do
    convert -size "$size" -depth 8 gradient:'#ff2000-#0040ff' -alpha off "odd.png"
    convert odd.png -alpha off -depth 8 -interlace plane rgb:odd-expected.rgb
    convert odd.png -alpha off -type TrueColor "BMP3:odd.bmp"
    printf '8 odd %s %s 0\n' "${size%x*}" "${size#*x}" | "$binary_dir/rgbconv" > /dev/null 2>&1 || true
    check "row 8 reads ImageMagick's BMP3 at $size pixel for pixel" cmp odd.rgb odd-expected.rgb
done
# Every kind of BMP file that ImageMagick and netpbm write, read by row 8 pixel for pixel
# as the writer itself reads the file back; an RLE one refused with its reason.
bmp_bits() { # bmp_bits FILE: the bits per pixel its header says
    local info
    info=$(od -An -tu4 -j14 -N4 "$1" | tr -d ' ')
    od -An -tu2 -j"$([ "$info" = 12 ] && echo 24 || echo 28)" -N2 "$1" | tr -d ' '
}
picture=(-size 37x23 gradient:'#ff2000-#0040ff' -fill '#20ff80' -draw 'point 0,0' -alpha off)
bmp_writers=(
    "bmp3 BMP3:"
    "bmp4 BMP:"
    "os2 BMP2:"
    "palette -type Palette -compress None BMP3:"
    "sixteen -colors 16 -type Palette -compress None BMP3:"
    "grey -colorspace Gray -type Palette -compress None BMP3:"
    "bilevel -type Bilevel -compress None BMP3:"
    "alpha -alpha on -channel A -evaluate set 50% +channel BMP:"
    "rgb565 -define bmp:subtype=RGB565 BMP:"
    "rgb555 -define bmp:subtype=RGB555 BMP:"
)
for writer in "${bmp_writers[@]}"; do
    read -r -a words <<< "$writer"  # the name, the options, the format
    name=${words[0]} words=("${words[@]:1}")
    convert "${picture[@]}" "${words[@]:0:${#words[@]}-1}" "${words[-1]}$name.bmp"
    convert "$name.bmp" -alpha off -depth 8 -interlace plane "rgb:$name-expected.rgb"
    printf '8 %s 37 23 0\n' "$name" | "$binary_dir/rgbconv" > /dev/null 2> "$name.err" || true
    if [ "$(bmp_bits "$name.bmp")" = 16 ]; then
        # ImageMagick widens 5 and 6 bits by repeating their high bits; rgbconv rounds
        # v * 255 / (2^n - 1), which differs from that by 1 at most.
        check "row 8 reads ImageMagick's $name BMP (16 bits a pixel) within 1 of ImageMagick" \
            python3 -c "import sys; a, b = (open(f, 'rb').read() for f in sys.argv[1:]); \
sys.exit(len(a) != len(b) or any(abs(x - y) > 1 for x, y in zip(a, b)))" "$name.rgb" "$name-expected.rgb"
    else
        check "row 8 reads ImageMagick's $name BMP ($(bmp_bits "$name.bmp") bits a pixel) pixel for pixel" \
            cmp "$name.rgb" "$name-expected.rgb"
    fi
    check "and the command line reads it from a pipe, the same" \
        bash -c "cat '$name.bmp' | '$binary_dir/rgbconv' bmp:- rgb:- | cmp - '$name.rgb'"
done
if command -v ppmtobmp > /dev/null; then
    convert "${picture[@]}" -depth 8 ppm:netpbm.ppm
    for options in "" "-bpp=24" "-bpp=8" "-os2" "-bpp=4"; do
        name="ppmtobmp${options//[-=]/_}"
        if [ "$options" = "-bpp=4" ]; then  # four bits hold 16 colours: a picture of few
            pnmquant 16 netpbm.ppm 2>/dev/null | ppmtobmp $options > "$name.bmp" 2>/dev/null
        else
            # shellcheck disable=SC2086
            pnmquant 256 netpbm.ppm 2>/dev/null | ppmtobmp $options > "$name.bmp" 2>/dev/null || ppmtobmp $options netpbm.ppm > "$name.bmp"
        fi
        bmptoppm "$name.bmp" 2>/dev/null > "$name-back.ppm"
        "$binary_dir/rgbconv" "$name-back.ppm" "$name-expected.rgb"
        check "rgbconv reads ppmtobmp $options pixel for pixel as bmptoppm does" \
            bash -c "'$binary_dir/rgbconv' '$name.bmp' '$name.rgb' && cmp '$name.rgb' '$name-expected.rgb'"
    done
fi
# Pillow's BMP files of each mode, against Pillow's own PNG of the same picture.
pillow=""
for py in python3 /usr/bin/python3; do
    if command -v "$py" > /dev/null && "$py" -c 'import PIL' 2> /dev/null; then pillow=$py; break; fi
done
if [ -n "$pillow" ]; then
    convert "${picture[@]}" pillow-source.png
    "$pillow" -c '
from PIL import Image
source = Image.open("pillow-source.png").convert("RGB")
for mode in ("RGB", "RGBA", "P", "L", "1"):
    picture = source.convert(mode)
    picture.save("pillow-%s.bmp" % mode)
    picture.convert("RGB").save("pillow-%s.png" % mode)
'
    for mode in RGB RGBA P L 1; do
        convert "pillow-$mode.png" -depth 8 -interlace plane "rgb:pillow-$mode-expected.rgb"
        check "rgbconv reads Pillow's $mode BMP ($(bmp_bits "pillow-$mode.bmp") bits a pixel) as Pillow's PNG of it" \
            bash -c "'$binary_dir/rgbconv' 'pillow-$mode.bmp' 'pillow-$mode.rgb' && cmp 'pillow-$mode.rgb' 'pillow-$mode-expected.rgb'"
    done
elif [ -n "${CI:-}" ]; then
    echo "Pillow is not installed"; exit 1
else
    echo "  (Pillow is not installed: skipped)"
fi
# ffmpeg's BMP files of each pixel format, against ffmpeg's own reading of the same file
# (its raw rgb24 is a pixel-interleaved picture).
if command -v ffmpeg > /dev/null; then
    convert "${picture[@]}" ffmpeg-source.png
    for format in bgr24 bgra rgb555le rgb565le pal8 gray; do
        ffmpeg -loglevel error -y -i ffmpeg-source.png -pix_fmt "$format" "ffmpeg-$format.bmp"
        ffmpeg -loglevel error -y -i "ffmpeg-$format.bmp" -pix_fmt rgb24 -f rawvideo "ffmpeg-$format-expected.cpi"
        "$binary_dir/rgbconv" "ffmpeg-$format.bmp" "cpi:ffmpeg-$format.cpi" || true
        # 5 and 6 bits widen by rounding v * 255 / (2^n - 1): within 1 of ffmpeg's bit copies.
        check "rgbconv reads ffmpeg's $format BMP ($(bmp_bits "ffmpeg-$format.bmp") bits a pixel) as ffmpeg does" \
            python3 -c "import sys; a, b = (open(f, 'rb').read() for f in sys.argv[1:3]); \
sys.exit(len(a) != len(b) or any(abs(x - y) > int(sys.argv[3]) for x, y in zip(a, b)))" \
            "ffmpeg-$format.cpi" "ffmpeg-$format-expected.cpi" "$([ "$(bmp_bits "ffmpeg-$format.bmp")" = 16 ] && echo 1 || echo 0)"
    done
elif [ -n "${CI:-}" ]; then
    echo "ffmpeg is not installed"; exit 1
else
    echo "  (ffmpeg is not installed: skipped)"
fi
# Run-length encoded, 8 and 4 bits, as ImageMagick writes them.
for colours in 256 16; do
    convert "${picture[@]}" -colors "$colours" -type Palette -compress RLE "BMP3:rle$colours.bmp"
    convert "rle$colours.bmp" -alpha off -depth 8 -interlace plane "rgb:rle$colours-expected.rgb"
    printf '8 rle%s 37 23 0\n' "$colours" | "$binary_dir/rgbconv" > /dev/null 2>&1 || true
    check "row 8 reads ImageMagick's RLE BMP of $(bmp_bits "rle$colours.bmp") bits pixel for pixel" \
        cmp "rle$colours.rgb" "rle$colours-expected.rgb"
    check "and the command line reads it from a pipe, the same" \
        bash -c "convert ${picture[*]@Q} -colors $colours -type Palette -compress RLE BMP3:- | '$binary_dir/rgbconv' bmp:- rgb:- | cmp - rle$colours-expected.rgb"
done
cd - > /dev/null

# PPM files: written by ImageMagick and netpbm and read by rgbconv, written by rgbconv and
# read by them, pixel for pixel; a smaller sample range widened as they widen it.
echo "PPM files"
if command -v pnmtopng > /dev/null; then
    dir="$work/ppm"
    mkdir "$dir" && cd "$dir"
    convert -size 61x37 -depth 8 gradient:'#ff2000-#0040ff' -fill '#20ff80' -draw 'point 0,0' -alpha off photo.png
    convert photo.png -depth 8 -interlace plane rgb:expected.rgb
    convert photo.png -depth 8 ppm:magick.ppm
    pngtopnm photo.png > netpbm.ppm
    for f in magick netpbm; do
        check "rgbconv reads $f.ppm" "$binary_dir/rgbconv" "$f.ppm" "$f.rgb"
        check "$f.ppm gives the picture's planes" cmp "$f.rgb" expected.rgb
    done
    "$binary_dir/rgbconv" -s 61x37 expected.rgb written.ppm
    check "pnmtopng reads rgbconv's PPM pixel for pixel" bash -c "pnmtopng written.ppm > netpbm.png && [ \"\$(compare -metric AE netpbm.png photo.png null: 2>&1)\" = 0 ]"
    check "ImageMagick reads rgbconv's PPM pixel for pixel" same_pixels written.ppm photo.png
    check "rgbconv's PPM is netpbm's own P6 of the picture" cmp written.ppm netpbm.ppm
    pnmdepth 15 netpbm.ppm > fifteen.ppm
    convert fifteen.ppm -depth 8 -interlace plane rgb:fifteen-expected.rgb
    check "a largest value of 15 reads as ImageMagick widens it" \
        bash -c "'$binary_dir/rgbconv' fifteen.ppm fifteen.rgb && cmp fifteen.rgb fifteen-expected.rgb"
    cd - > /dev/null
elif [ -n "${CI:-}" ]; then
    echo "netpbm is not installed"; exit 1
else
    echo "  (netpbm is not installed: skipped)"
fi

# The folder recipe, in a folder of BMP files whose names have spaces.
echo "folder recipe"
dir="$work/folder"
mkdir "$dir" && cd "$dir"
for i in 1 2 3 4 5; do
    convert -size "${i}7x$i" -depth 8 gradient:'#ff2000-#0040ff' -alpha off "BMP3:picture $i.bmp"
    convert "picture $i.bmp" -depth 8 -interlace plane "rgb:picture $i.expected"
done
bash -euo pipefail -c "$folder_recipe"
for i in 1 2 3 4 5; do
    check "picture $i.bmp becomes picture $i.rgb" cmp "picture $i.rgb" "picture $i.expected"
done
cd - > /dev/null

# The hosts recipes, each in a folder of BMP files whose names have spaces, compared
# byte for byte with rgbconv's conversion here: with this machine's login ':' for the
# hosts, and with two stand-in hosts, reached through a stand-in for ssh that runs each
# command in a folder of that host's, so that the files go there and back through rsync
# as to a remote host and must be gone from there afterwards.
nth_block() { # nth_block MARKER-TEXT END-MARKER-TEXT N
    awk -v start="<!-- $1" -v end="<!-- $2" -v n="$3" 'index($0, start) == 1 {on = 1} index($0, end) == 1 {on = 0}
        on && /^```bash$/ {block++; inside = 1; next} inside && /^```$/ {inside = 0; next} inside && block == n' "$readme"
}
if command -v parallel > /dev/null; then
    echo "hosts recipes"
    cat > "$work/ssh-stand-in" <<'EOF'
#!/usr/bin/env bash
# ssh [OPTIONS] HOST [--] COMMAND...: COMMAND run by bash in the host's folder, as sshd runs it:
# with SHELL set to the login shell, which parallel's remote wrapper runs each job in.
while [[ "$1" == -* ]]; do case "$1" in -l | -p | -o | -i | -F) shift 2 ;; *) shift ;; esac; done
host=$1
shift
[ "${1:-}" = -- ] && shift
export SHELL=/bin/bash
mkdir -p "$HOSTS_DIR/$host" && cd "$HOSTS_DIR/$host" && exec bash -c "$*"
EOF
    chmod +x "$work/ssh-stand-in"
    mkdir -p "$work/home/.parallel" && touch "$work/home/.parallel/will-cite"  # no citation notice
    hosts_ways=(":")
    if command -v rsync > /dev/null; then
        hosts_ways+=("1/alpha,1/beta")
    else
        echo "  (rsync is not installed: the stand-in hosts are skipped)"
        [ -n "${CI:-}" ] && failures=$((failures + 1))
    fi
    for n in 1 2; do
        recipe=$(nth_block "hosts recipe" "end of hosts recipe" "$n")
        [ -n "$recipe" ] || { echo "no hosts recipe $n found in $readme"; exit 1; }
        for hosts in "${hosts_ways[@]}"; do
            dir="$work/hosts-$n-${hosts//[^a-z]/}"
            mkdir -p "$dir/here" "$dir/hosts" && cd "$dir/here"
            for i in 1 2 3 4 5; do
                convert -size "${i}7x$i" -depth 8 gradient:'#ff2000-#0040ff' -alpha off "BMP3:picture $i.bmp"
                rgbconv "picture $i.bmp" "../expected $i.rgb"
            done
            HOME="$work/home" PARALLEL_SSH="$work/ssh-stand-in" HOSTS_DIR="$dir/hosts" \
                bash -euo pipefail -c "$(sed "s|^hosts=[^ ]*|hosts=$hosts|" <<< "$recipe")" > ../out 2> ../err ||
                { echo "  FAIL hosts recipe $n with $hosts: $(head -3 ../err)"; failures=$((failures + 1)); }
            for i in 1 2 3 4 5; do
                check "recipe $n with hosts $hosts: picture $i.rgb is the conversion here" \
                    cmp "picture $i.rgb" "../expected $i.rgb"
            done
            check "recipe $n with hosts $hosts: nothing else here, nothing left on the hosts" \
                test "$(ls | wc -l) $(find ../hosts -type f | wc -l)" = "10 0"
            cd - > /dev/null
        done
    done
else
    echo "  (GNU parallel is not installed: the hosts recipes are skipped)"
    [ -n "${CI:-}" ] && failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures interop checks failed"; exit 1; }
echo "all interop checks passed"
