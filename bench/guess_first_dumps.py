"""Framebuffer dumps for tuning the guess of a raw file's stride, header and frames.

The pictures are ImageMagick's built-ins and patterns, the photographs of mate-backgrounds
and text rendered by ImageMagick in the URW fonts (fonts-urw-base35), cut at the sizes devices
use and odd ones, and written as dumps in rgb24, rgba, bgr0 and rgb48le: packed, with rows
padded to 4, 16 or 64 bytes, after a header of 12, 16, 54, 512 or 4096 bytes, and as 2 or 3
frames back to back: equal; the second with a window drawn over it; the second scrolled by
24 rows, as a terminal scrolls; or the second another picture altogether. No picture of two
frames may be taken for one tall one. Each dump is guessed as NAME.raw and
converted with -s auto; its output is compared with the picture (of the first frame). A pick
whose pixels differ but for red and blue swapped, which no byte tells, is counted apart.

Used by bench/guess_accuracy.py for its first corpus.
"""

import glob
import os
import struct
import subprocess

SIZES = [(240, 320), (320, 240), (480, 800), (1023, 677), (1280, 720), (1366, 768), (1920, 1080), (333, 555)]
QUICK_SIZES = [(320, 240), (1023, 677)]
PICTURES = ["rose:", "wizard:", "logo:", "netscape:", "granite:", "-seed 3 plasma:fractal", "pattern:bricks",
            "pattern:checkerboard"]
FORMATS = {"rgb24": 3, "rgba": 4, "bgr0": 4, "rgb48le": 6}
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


def widened(source, width, height, path):
    """The same as 16-bit samples, little-endian, as ImageMagick scales them."""
    args = ["convert", *source.split(), "-resize", f"{width}x{height}^", "-gravity", "center",
            "-extent", f"{width}x{height}", "-depth", "16", "-endian", "LSB", f"rgb:{path}"]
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


def pixels_of(rgb, fmt):
    """The rows of rgb24 bytes in a sample format of 8-bit samples."""
    if fmt == "rgb24":
        return rgb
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
            "rgb0": (4, 3), "bgr0": (4, 3), "0rgb": (4, 3), "0bgr": (4, 3)}.get(
        fmt, (6, 3) if fmt.startswith("rgb48") else (8, 4) if fmt.startswith("rgba64") else (0, 0))


def run_dumps(rgbconv, quick, folder, only=None):
    """Builds and scores the dumps in `folder`, or those whose label starts with `only`;
    prints their table; returns the wrong picks."""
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
                if fmt == "rgb48le":
                    rows = widened(source, width, height, os.path.join(folder, "pic16.rgb"))
                    if rows is None:
                        continue
                    second = None
                else:
                    rows = pixels_of(rgb, fmt)
                case += 1
                for label, stride, offset, frames in variants(case, width, pixel):
                    if only and not label.startswith(only):
                        continue
                    second = None
                    if frames < 0 and fmt != "rgb48le" and seconds[label] is not None:
                        second = pixels_of(seconds[label], fmt)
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
                    tally["family"] += family(found.get("format", "")) == (pixel, 4 if fmt == "rgba" else 3)
                    tally["clear"] += clear
                    if not right:
                        misses.append(f"{source} {width}x{height} {fmt} {label}: {found}")
                    out = os.path.join(folder, "auto.ppm")
                    if os.path.exists(out):
                        os.remove(out)
                    if run([rgbconv, "-s", "auto", path, out]).returncode != 0:
                        continue
                    tally["picked"] += 1
                    if fmt == "rgb48le":
                        run(["convert", out, "-depth", "8", f"{folder}/auto8.ppm"], check=True)
                        run(["convert", "-size", f"{width}x{height}", "-depth", "16", "-endian", "LSB",
                             f"rgb:{folder}/pic16.rgb", "-depth", "8", f"{folder}/truth16.ppm"], check=True)
                        same = open(f"{folder}/auto8.ppm", "rb").read() == open(f"{folder}/truth16.ppm", "rb").read()
                    else:
                        same = open(out, "rb").read() == truth
                    if not same:
                        run(["convert", out, "-separate", "-swap", "0,2", "-combine", "-depth", "8",
                             f"{folder}/swapped.ppm"])
                        if os.path.exists(f"{folder}/swapped.ppm") and \
                                open(f"{folder}/swapped.ppm", "rb").read()[-len(rgb):] == truth[-len(rgb):]:
                            tally["swapped"] += 1
                        else:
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
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        run_dumps(os.path.abspath(options.rgbconv), options.quick, scratch, options.only)
