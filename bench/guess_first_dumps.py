"""Framebuffer dumps for tuning the guess of a raw file's stride, header and frames.

The pictures are ImageMagick's built-ins and patterns, the photographs of mate-backgrounds
and text rendered by ImageMagick in the URW fonts (fonts-urw-base35), cut at the sizes devices
use and odd ones, and written as dumps in rgb24, rgba, bgr0, rgb48le, gray, gray16le and
rgb565le (half of those as ffmpeg dithers them): packed, with rows
padded to 4, 16 or 64 bytes, after a header of 12, 16, 54, 512 or 4096 bytes, and as 2 or 3
frames back to back: equal; the second with a window drawn over it; the second scrolled by
24 rows, as a terminal scrolls; or the second another picture altogether. No picture of two
frames may be taken for one tall one. Each dump is guessed as NAME.raw and
converted with -s auto; its output is compared with the picture (of the first frame). A pick
whose pixels differ but for red and blue swapped, which no byte tells, is counted apart.

Used by bench/guess_accuracy.py for its first corpus.
"""

import glob
import operator
import os
import re
import struct
import subprocess

SIZES = [(240, 320), (320, 240), (480, 800), (1023, 677), (1280, 720), (1366, 768), (1920, 1080), (333, 555)]
QUICK_SIZES = [(320, 240), (1023, 677)]
PICTURES = ["rose:", "wizard:", "logo:", "netscape:", "granite:", "-seed 3 plasma:fractal", "pattern:bricks",
            "pattern:checkerboard"]
FORMATS = {"rgb24": 3, "rgba": 4, "bgr0": 4, "rgb48le": 6, "rgb565le": 2, "gray": 1, "gray16le": 2}
WIDENED = ("rgb48le", "gray16le")  # formats of 16-bit samples, scaled from the source itself
HEADERS = [12, 16, 54, 512, 4096]
ALIGNMENTS = [4, 16, 64]
TEXT = ("The guess reads a few blocks of the file and finds where its rows repeat. "
        "Pack my box with five dozen liquor jugs. 0123456789 ") * 6


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def picture(source, width, height, path):
    """rgb24 bytes of the source scaled to cover width x height and cropped, or of text."""
    if source.startswith("text:"):
        font = source[len("text:"):]
        args = ["convert", "-size", f"{width}x{height}", "-background", "white", "-fill", "black",
                "-font", font, "-pointsize", "14", f"caption:{TEXT}"]
    elif source.startswith("pattern:"):
        args = ["convert", "-size", f"{width}x{height}", f"tile:{source}"]
    else:
        args = ["convert", *source.split(), "-resize", f"{width}x{height}^", "-gravity", "center",
                "-extent", f"{width}x{height}"]
    if run(args + ["-depth", "8", f"rgb:{path}"]).returncode != 0:
        return None
    return open(path, "rb").read()


def widened(source, width, height, path, fmt="rgb48le"):
    """The same as 16-bit samples, little-endian, as ImageMagick scales them: rgb48le, or
    gray16le of ImageMagick's luma."""
    grey = ["-colorspace", "gray"] if fmt == "gray16le" else []
    args = ["convert", *source.split(), "-resize", f"{width}x{height}^", "-gravity", "center",
            "-extent", f"{width}x{height}", *grey, "-depth", "16", "-endian", "LSB",
            f"{'gray' if grey else 'rgb'}:{path}"]
    if source.startswith(("text:", "pattern:")) or run(args).returncode != 0:
        return None
    return open(path, "rb").read()


def redrawn(rgb, width, height):
    """The picture with a window drawn over its middle, as the next frame of a double buffer."""
    out = bytearray(rgb)
    for r in range(height // 3, height // 2):
        start = (r * width + width // 3) * 3
        out[start:start + width // 4 * 3] = bytes([40, 90, 160]) * (width // 4)
    return bytes(out)


def scrolled(rgb, other, width, height):
    """The picture scrolled up by 24 rows, the rows it leaves taken from another picture."""
    cut = min(24, height) * width * 3
    return rgb[cut:] + other[len(other) - cut:]


def truncated_565(rgb):
    """rgb24 bytes as rgb565le, each sample's top bits kept."""
    red, green, blue = rgb[0::3], rgb[1::3], rgb[2::3]
    out = bytearray(len(rgb) // 3 * 2)
    out[0::2] = bytes(map(operator.or_, green.translate(table(lambda v: v << 3 & 0xe0)),
                          blue.translate(table(lambda v: v >> 3))))
    out[1::2] = bytes(map(operator.or_, red.translate(table(lambda v: v & 0xf8)),
                          green.translate(table(lambda v: v >> 5))))
    return bytes(out)


def pixels_of(rgb, fmt, width=0, height=0, folder=None, dithered=False):
    """The rows of rgb24 bytes in a sample format of 8-bit samples or in rgb565le; grey is
    ImageMagick's luma; 5-6-5 each sample's top bits, or ffmpeg's, which dithers."""
    if fmt == "rgb24":
        return rgb
    if fmt == "rgb565le" and not dithered:
        return truncated_565(rgb)
    if fmt in ("gray", "rgb565le"):
        source, target = os.path.join(folder, "in.rgb"), os.path.join(folder, "in.out")
        open(source, "wb").write(rgb)
        if fmt == "gray":
            args = ["convert", "-size", f"{width}x{height}", "-depth", "8", f"rgb:{source}", "-colorspace", "gray",
                    "-depth", "8", f"gray:{target}"]
        else:
            args = ["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{width}x{height}",
                    "-i", source, "-f", "rawvideo", "-pix_fmt", "rgb565le", "-y", target]
        run(args, check=True)
        return open(target, "rb").read()
    out = bytearray(len(rgb) // 3 * 4)
    if fmt == "rgba":
        out[0::4], out[1::4], out[2::4], out[3::4] = rgb[0::3], rgb[1::3], rgb[2::3], b"\xff" * (len(rgb) // 3)
    else:  # bgr0
        out[0::4], out[1::4], out[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    return bytes(out)


def header(length, width, height):
    """A header as dumps carry them: a magic, the size, then zeros."""
    return (b"FBD1" + struct.pack("<II", width, height) + b"\x01")[:length].ljust(length, b"\0")


def dump(frames, width, height, pixel, stride=None, offset=0):
    """The frames' rows, each padded to `stride`, after a header of `offset` bytes."""
    line = width * pixel
    stride = stride or line
    out = bytearray(header(offset, width, height))
    for frame in frames:
        for r in range(height):
            out += frame[r * line:(r + 1) * line] + bytes(stride - line)
    return bytes(out)


def variants(index, width, pixel):
    """(label, stride, offset, frames) of each dump of one picture, the paddings and headers
    taken in turn so that each shows in every format."""
    line = width * pixel
    # The alignment in turn, or the next that pads a line already aligned.
    aligns = ALIGNMENTS[index % len(ALIGNMENTS):] + ALIGNMENTS[:index % len(ALIGNMENTS)]
    align = next((a for a in aligns if line % a != 0), None)
    padded = (line + align - 1) // align * align if align else None
    found = [("packed", None, 0, 1)] + ([(f"stride {align}", padded, 0, 1)] if padded else []) + [
             (f"header {HEADERS[index % len(HEADERS)]}", None, HEADERS[index % len(HEADERS)], 1),
             ("2 frames", None, 0, 2), ("3 frames", None, 0, 3), ("2 pictures", None, 0, -2),
             ("2 scrolled", None, 0, -2), ("2 unrelated", None, 0, -2)]
    return found


def table(op):
    return bytes(op(v) for v in range(256))


def same_pixels(out_path, fmt, rows, swapped=False):
    """Whether the P6 file rgbconv wrote holds rows of grey, 16-bit grey or 5-6-5, compared
    field by field (so however the fields are widened to 8 or 16 bits), red and blue swapped
    if asked."""
    data = open(out_path, "rb").read()
    start = re.match(rb"P6\s+\d+\s+\d+\s+(\d+)\s", data)
    if not start:
        return False
    wide = int(start.group(1)) > 255
    data = data[start.end():]
    step = 6 if wide else 3
    red, green, blue = data[0::step], data[step // 3::step], data[2 * step // 3::step]
    if fmt == "gray":
        return not wide and red == green == blue == rows
    if fmt == "gray16le":
        return wide and red == green == blue == rows[1::2] and data[1::6] == rows[0::2]
    if swapped:
        red, blue = blue, red
    low, high = rows[0::2], rows[1::2]  # rgb565le: rrrrrggg gggbbbbb, the low byte first
    return (not wide and red.translate(table(lambda v: v >> 3)) == high.translate(table(lambda v: v >> 3)) and
            blue.translate(table(lambda v: v >> 3)) == low.translate(table(lambda v: v & 31)) and
            green.translate(table(lambda v: v >> 5)) == high.translate(table(lambda v: v & 7)) and
            green.translate(table(lambda v: v >> 2 & 7)) == low.translate(table(lambda v: v >> 5)))


def guess_line(rgbconv, path):
    lines = run([rgbconv, "--guess", path]).stdout.decode().splitlines()
    if not lines:
        return {"error": run([rgbconv, "--guess", path]).stderr.decode().strip()}, False
    tokens, _, note = lines[0].partition("  ")
    clear = note.startswith("likeliest, clearly")
    words = tokens.split()
    found = dict(size=words[0] if words else "", layout=words[1] if len(words) > 1 else "",
                 format=words[2] if len(words) > 2 else "")
    for word in words[3:]:
        key, _, value = word.partition("=")
        found[key] = int(value)
    return found, clear


def family(fmt):
    """The bytes a pixel and the channels of a format's name."""
    return {"rgb24": (3, 3), "bgr24": (3, 3), "rgba": (4, 4), "bgra": (4, 4), "argb": (4, 4), "abgr": (4, 4),
            "rgb0": (4, 3), "bgr0": (4, 3), "0rgb": (4, 3), "0bgr": (4, 3), "gray": (1, 1)}.get(
        fmt, (6, 3) if fmt[:5] in ("rgb48", "bgr48") else (8, 4) if fmt[:6] in ("rgba64", "bgra64") else
        (2, 1) if fmt.startswith("gray16") else (2, 3) if fmt[3:6] in ("565", "555") else (0, 0))


def channels(fmt):
    return 4 if fmt == "rgba" else 1 if fmt.startswith("gray") else 3


def run_dumps(rgbconv, quick, folder, only=None, formats=None):
    """Builds and scores the dumps in `folder`, or those whose label starts with `only` and
    whose format is among `formats`; prints their table; returns the wrong picks."""
    photos = sorted(glob.glob("/usr/share/backgrounds/mate/nature/*.jpg"))[:4]
    fonts = ["text:Nimbus-Sans-Regular", "text:Nimbus-Mono-PS-Regular", "text:URW-Bookman-Light"]
    sources = PICTURES + photos + fonts
    sizes = QUICK_SIZES if quick else SIZES
    if quick:
        sources = sources[:2]
    counts = {}
    misses = []
    picks = []  # the wrong picks of -s auto
    wrong = 0
    case = 0
    previous = {}  # the last picture of each size, the other picture of a dump of two
    for source in sources:
        for width, height in sizes:
            rgb = picture(source, width, height, os.path.join(folder, "pic.rgb"))
            if rgb is None:
                continue
            other = previous.get((width, height))
            previous[(width, height)] = rgb
            seconds = {"2 pictures": redrawn(rgb, width, height),
                       "2 scrolled": scrolled(rgb, other or bytes(len(rgb)), width, height),
                       "2 unrelated": other}
            run(["convert", "-size", f"{width}x{height}", "-depth", "8", f"rgb:{folder}/pic.rgb",
                 f"{folder}/truth.ppm"], check=True)
            truth = open(f"{folder}/truth.ppm", "rb").read()
            for fmt, pixel in FORMATS.items():
                if formats and fmt not in formats:
                    continue
                if fmt in WIDENED:
                    rows = widened(source, width, height, os.path.join(folder, "pic16.rgb"), fmt)
                    if rows is None:
                        continue
                else:
                    dithered = case % 2 == 1  # half of the 5-6-5 dumps
                    rows = pixels_of(rgb, fmt, width, height, folder, dithered)
                case += 1
                for label, stride, offset, frames in variants(case, width, pixel):
                    if only and not label.startswith(only):
                        continue
                    second = None
                    if frames < 0 and fmt not in WIDENED and seconds[label] is not None:
                        second = pixels_of(seconds[label], fmt, width, height, folder, dithered)
                    if frames < 0 and second is None:
                        continue
                    pictures = [rows, second] if frames < 0 else [rows] * frames
                    path = os.path.join(folder, "dump.raw")
                    open(path, "wb").write(dump(pictures, width, height, pixel, stride, offset))
                    kind = label.split()[0] if label.startswith(("stride", "header")) else label
                    tally = counts.setdefault(kind, dict(cases=0, found=0, family=0, clear=0, picked=0, wrong=0,
                                                         swapped=0))
                    tally["cases"] += 1
                    found, clear = guess_line(rgbconv, path)
                    right = (found.get("size") == f"{width}x{height}" and found.get("layout") == "cpi" and
                             found.get("stride") == stride and found.get("offset", 0) == offset and
                             found.get("frames", 1) == abs(frames))
                    tally["found"] += right
                    tally["family"] += family(found.get("format", "")) == (pixel, channels(fmt))
                    tally["clear"] += clear
                    if not right:
                        misses.append(f"{source} {width}x{height} {fmt} {label}: {found}")
                    out = os.path.join(folder, "auto.ppm")
                    if os.path.exists(out):
                        os.remove(out)
                    if run([rgbconv, "-s", "auto", path, out]).returncode != 0:
                        continue
                    tally["picked"] += 1
                    if fmt in ("gray", "gray16le", "rgb565le"):
                        same = same_pixels(out, fmt, rows)
                        swapped = not same and same_pixels(out, fmt, rows, swapped=True)
                    elif fmt == "rgb48le":
                        run(["convert", out, "-depth", "8", f"{folder}/auto8.ppm"], check=True)
                        run(["convert", "-size", f"{width}x{height}", "-depth", "16", "-endian", "LSB",
                             f"rgb:{folder}/pic16.rgb", "-depth", "8", f"{folder}/truth16.ppm"], check=True)
                        same = open(f"{folder}/auto8.ppm", "rb").read() == open(f"{folder}/truth16.ppm", "rb").read()
                    else:
                        same = open(out, "rb").read() == truth
                    if not same and fmt not in ("gray", "gray16le", "rgb565le"):
                        run(["convert", out, "-separate", "-swap", "0,2", "-combine", "-depth", "8",
                             f"{folder}/swapped.ppm"])
                        swapped = os.path.exists(f"{folder}/swapped.ppm") and \
                            open(f"{folder}/swapped.ppm", "rb").read()[-len(rgb):] == truth[-len(rgb):]
                    if not same and swapped:
                        tally["swapped"] += 1
                    elif not same:
                        tally["wrong"] += 1
                        wrong += 1
                        picks.append(f"{source} {width}x{height} {fmt} {label}: -s auto picked a wrong picture, "
                                     f"guessed {found}")
    total = {key: sum(t[key] for t in counts.values()) for key in ("cases", "found", "family", "clear", "picked",
                                                                    "wrong", "swapped")}
    print(f"\n{total['cases']} dumps of {len(sources)} pictures")
    print("| dump | cases | size, stride, offset, frames found | format family | clearly | -s auto converted "
          "| red and blue swapped | -s auto wrong |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for kind, t in list(counts.items()) + [("all", total)]:
        n = t["cases"] or 1
        print(f"| {kind} | {t['cases']} | {t['found'] / n:.1%} | {t['family'] / n:.1%} | {t['clear'] / n:.1%} | "
              f"{t['picked'] / n:.1%} | {t['swapped']} | {t['wrong']} |")
    if picks:
        print("\nwrong picks:", *picks, sep="\n  ")
    if misses:
        print("\ndump misses:", *misses[:60], sep="\n  ")
        if len(misses) > 60:
            print(f"  ... and {len(misses) - 60} more")
    return wrong


if __name__ == "__main__":
    # bench/guess_first_dumps.py RGBCONV [--quick] [--only LABEL]: the dumps alone, for tuning.
    import argparse
    import tempfile
    parser = argparse.ArgumentParser()
    parser.add_argument("rgbconv")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--only", help="the dumps whose label starts so, such as '2 '")
    parser.add_argument("--formats", nargs="+", choices=FORMATS, help="the dumps of these sample formats")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        run_dumps(os.path.abspath(options.rgbconv), options.quick, scratch, options.only, options.formats)
