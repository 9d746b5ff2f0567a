#!/usr/bin/env python3
"""Every sample format of -f and -F, read and written in each raw layout that holds it,
against the bytes its definition gives (written here from the definitions, not from the
program), and against ffmpeg's rawvideo for the same pix_fmt names.

Usage: sample_formats_test.py RGBCONV
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

RGBCONV = sys.argv[1]

# name: (stored samples in order, bytes a sample, big-endian). 'r' 'g' 'b' 'a' are the
# channels, 'y' grey, '0' padding.
FORMATS = {
    "rgb24": ("rgb", 1, False), "bgr24": ("bgr", 1, False),
    "rgba": ("rgba", 1, False), "bgra": ("bgra", 1, False), "argb": ("argb", 1, False), "abgr": ("abgr", 1, False),
    "rgb0": ("rgb0", 1, False), "bgr0": ("bgr0", 1, False), "0rgb": ("0rgb", 1, False), "0bgr": ("0bgr", 1, False),
    "gray": ("y", 1, False),
    "rgb48le": ("rgb", 2, False), "rgb48be": ("rgb", 2, True), "bgr48le": ("bgr", 2, False), "bgr48be": ("bgr", 2, True),
    "rgba64le": ("rgba", 2, False), "rgba64be": ("rgba", 2, True),
    "bgra64le": ("bgra", 2, False), "bgra64be": ("bgra", 2, True),
    "gray16le": ("y", 2, False), "gray16be": ("y", 2, True),
}
# Packed words of 16 bits: the fields from the top bit down, and the byte order.
PACKED = {
    "rgb565le": ("rgb", (5, 6, 5), False), "rgb565be": ("rgb", (5, 6, 5), True),
    "bgr565le": ("bgr", (5, 6, 5), False), "bgr565be": ("bgr", (5, 6, 5), True),
    "rgb555le": ("rgb", (5, 5, 5), False), "rgb555be": ("rgb", (5, 5, 5), True),
    "bgr555le": ("bgr", (5, 5, 5), False), "bgr555be": ("bgr", (5, 5, 5), True),
}

W, H = 37, 5
failures = []


def check(what, got, expected):
    got, expected = b"".join(got), b"".join(expected)
    if got != expected:
        first = next((i for i in range(min(len(got), len(expected))) if got[i] != expected[i]), None)
        failures.append(f"{what}: {len(got)} bytes, {len(expected)} expected; first difference at {first}")


def run(args, expect_status=0):
    done = subprocess.run([RGBCONV] + args, capture_output=True)
    if done.returncode != expect_status:
        failures.append(f"rgbconv {' '.join(args)}: exit {done.returncode}: {done.stderr.decode().strip()}")
    return done


def half_up(numerator, denominator):
    return (2 * numerator + denominator) // (2 * denominator)


def luma(r, g, b):
    return half_up(299 * r + 587 * g + 114 * b, 1000)


def sample_bytes(v, size, big):
    return v.to_bytes(size, "big" if big else "little")


def stored(pixel, name, bits16):
    """The stored samples of one pixel (r, g, b, a or None) of 8 or 16 bits in `name`."""
    r, g, b, a = pixel
    if name in PACKED:
        order, widths, big = PACKED[name]
        value = dict(zip("rgb", (r, g, b)))
        word, used = 0, 0
        for channel, width in zip(order, widths):
            used += width
        shift = used
        for channel, width in zip(order, widths):
            shift -= width
            word |= half_up(value[channel] * ((1 << width) - 1), 255) << shift
        return [sample_bytes(word, 2, big)]
    order, size, big = FORMATS[name]
    most = 65535 if bits16 else 255
    out = []
    for s in order:
        if s in "rgb":
            v = {"r": r, "g": g, "b": b}[s]
        elif s == "a":
            v = most if a is None else a
        elif s == "0":
            v = most
        else:
            v = luma(r, g, b)
        if size == 2 and not bits16:
            v *= 257
        out.append(sample_bytes(v, size, big))
    return out


def file_bytes(pixels, name, layout, bits16):
    """The files of `layout` ('cpi', 'rgb', 'cli', 'planes') holding `pixels`."""
    per_pixel = [stored(p, name, bits16) for p in pixels]
    samples = len(per_pixel[0])
    if layout == "cpi":
        return [b"".join(b"".join(s) for s in per_pixel)]
    if layout == "rgb":
        return [b"".join(per_pixel[i][s] for s in range(samples) for i in range(W * H))]
    if layout == "cli":
        return [b"".join(per_pixel[r * W + c][s] for r in range(H) for s in range(samples) for c in range(W))]
    order = FORMATS[name][0]
    return [b"".join(per_pixel[i][order.index(ch)] for i in range(W * H)) for ch in "rgb"]


def layouts_of(name):
    if name in PACKED:
        return ["cpi"]
    order = FORMATS[name][0]
    plain = set(order) <= set("rgb")
    return ["cpi", "rgb", "cli"] + (["planes"] if plain else [])


def names(layout, base):
    return [base + e for e in (".r", ".g", ".b")] if layout == "planes" else [base + "." + layout]


def write_files(layout, base, contents):
    for path, data in zip(names(layout, base), contents):
        with open(path, "wb") as f:
            f.write(data)


def read_files(layout, base):
    out = []
    for path in names(layout, base):
        with open(path, "rb") as f:
            out.append(f.read())
    return out


def main():
    rng = random.Random(7)
    work = tempfile.mkdtemp()
    try:
        os.chdir(work)
        # An 8-bit and a 16-bit picture with alpha, their extremes included.
        pic8 = [(rng.randrange(256), rng.randrange(256), rng.randrange(256), None) for _ in range(W * H)]
        pic8[0] = (0, 0, 0, None)
        pic8[1] = (255, 255, 255, None)
        pic16 = [tuple(rng.randrange(65536) for _ in range(4)) for _ in range(W * H)]
        pic16[0] = (0, 0, 0, 0)
        pic16[1] = (65535, 65535, 65535, 65535)
        pic16[2] = (128, 129, 32767, 32896)  # halves of round(v / 257) on either side
        size = f"{W}x{H}"
        with open("in8.cpi", "wb") as f:
            f.write(file_bytes(pic8, "rgb24", "cpi", False)[0])
        with open("in16.cpi", "wb") as f:
            f.write(file_bytes(pic16, "rgba64le", "cpi", True)[0])
        narrowed16 = [tuple(None if v is None else half_up(v, 257) for v in p[:3]) + (None,) for p in pic16]

        for name in list(FORMATS) + list(PACKED):
            for layout in layouts_of(name):
                out = f"out.{layout}" if layout != "planes" else "out.r"
                # Written from 8-bit RGB.
                run(["-s", size, "in8.cpi", "-F", name, out])
                check(f"rgb24 to {name} in {layout}", read_files(layout, "out"), file_bytes(pic8, name, layout, False))
                # Written from 16-bit RGBA: 16-bit formats keep every bit and the alpha.
                run(["-s", size, "-f", "rgba64le", "in16.cpi", "-F", name, out])
                keeps16 = name in FORMATS and FORMATS[name][1] == 2
                if keeps16:
                    src = pic16 if "a" in FORMATS[name][0] else [p[:3] + (None,) for p in pic16]
                    expected = file_bytes(src, name, layout, True)
                else:
                    keeps_alpha = name in FORMATS and "a" in FORMATS[name][0]
                    src = [tuple(half_up(v, 257) for v in p) if keeps_alpha else
                           tuple(half_up(v, 257) for v in p[:3]) + (None,) for p in pic16]
                    expected = file_bytes(src, name, layout, False)
                check(f"rgba64le to {name} in {layout}", read_files(layout, "out"), expected)

                # Read back to rgba64le: what the format holds, widened, opaque where it
                # has no alpha, grey as r = g = b.
                write_files(layout, "back", file_bytes(pic8, name, layout, False))
                run(["-s", size, "-f", name, "back." + ("r" if layout == "planes" else layout), "-F", "rgba64le",
                     "read.cpi"])
                expected_pixels = []
                for (r, g, b, _) in pic8:
                    if name in PACKED:
                        order, widths, _big = PACKED[name]
                        value = dict(zip("rgb", (r, g, b)))
                        field = {ch: half_up(value[ch] * ((1 << w) - 1), 255) for ch, w in zip(order, widths)}
                        most = {ch: (1 << w) - 1 for ch, w in zip(order, widths)}
                        r, g, b = (half_up(field[ch] * 255, most[ch]) for ch in "rgb")
                    elif FORMATS[name][0] == "y":
                        r = g = b = luma(r, g, b)
                    expected_pixels.append((r * 257, g * 257, b * 257, 65535))
                check(f"{name} in {layout} read as rgba64le", read_files("cpi", "read"),
                      file_bytes(expected_pixels, "rgba64le", "cpi", True))
                for path in os.listdir("."):
                    if path.startswith(("out.", "back.", "read.")):
                        os.remove(path)

        # Against ffmpeg's rawvideo: the same names lie the same way.
        if shutil.which("ffmpeg"):
            with open("in8a.cpi", "wb") as f:
                f.write(b"".join(b"".join(stored(p[:3] + (rng.randrange(256),), "rgba", False)) for p in pic8))

            def ffmpeg(src, src_fmt, dst_fmt, out):
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", src_fmt, "-s", size,
                                "-i", src, "-f", "rawvideo", "-pix_fmt", dst_fmt, out], check=True)

            for name, (order, size_bytes, _) in FORMATS.items():
                if "y" in order or "0" in order or name.startswith("bgra64"):
                    continue  # ffmpeg's grey weights, padding and 16-bit BGRA path are its own
                src, src_fmt = ("in16.cpi", "rgba64le") if size_bytes == 2 else ("in8a.cpi", "rgba")
                ffmpeg(src, src_fmt, name, "ff.raw")
                run(["-s", size, "-f", src_fmt, src, "-F", name, "ours.cpi"])
                with open("ff.raw", "rb") as f:
                    check(f"{name} as ffmpeg writes it", read_files("cpi", "ours"), [f.read()])
                # And read back, every bit where the source's are kept.
                run(["-s", size, "-f", name, "cpi:ff.raw", "-F", src_fmt, "back.cpi"])
                if "a" in order:
                    check(f"{name} of ffmpeg read back", read_files("cpi", "back"), read_files("cpi", src[:-4]))
            # Packed words: ffmpeg reads rgbconv's words back to within their fields'
            # precision, so each field is where ffmpeg's name puts it.
            for name in PACKED:
                run(["-s", size, "in8.cpi", "-F", name, "ours.cpi"])
                ffmpeg("ours.cpi", name, "rgb24", "ff.raw")
                with open("ff.raw", "rb") as f:
                    data = f.read()
                worst = max(abs(data[3 * i + k] - pic8[i][k]) for i in range(W * H) for k in range(3))
                if worst > 8:
                    failures.append(f"{name}: ffmpeg reads rgbconv's words {worst} away from the samples")
        else:
            print("ffmpeg is missing: the comparison with its rawvideo is skipped")

        # Many bands of a large picture: 16 bits and alpha kept byte for byte through every
        # layout, a pipe, and a file with a header, padded rows and two pictures.
        big_w, big_h = 1501, 703
        big = random.Random(11).randbytes(big_w * big_h * 8)
        with open("big.cpi", "wb") as f:
            f.write(big)
        big_size = f"{big_w}x{big_h}"
        for layout in ("rgb", "cli", "cpi"):
            run(["-s", big_size, "-f", "rgba64le", "big.cpi", "-F", "bgra64be", "mid." + layout])
            run(["-s", big_size, "-f", "bgra64be", "mid." + layout, "-F", "rgba64le", "back.cpi"])
            check(f"rgba64le through bgra64be in {layout}", read_files("cpi", "back"), [big])
        piped = subprocess.run(f"cat big.cpi | {RGBCONV} -s {big_size} -f rgba64le cpi:- -F rgba64be rgb:- | "
                               f"{RGBCONV} -s {big_size} -f rgba64be rgb:- -F rgba64le cpi:-",
                               shell=True, capture_output=True)
        check("rgba64le through rgba64be in pipes", [piped.stdout], [big])
        # A planar stream whose planes are not in channel order, copied plane by plane.
        run(["-s", big_size, "-f", "rgba64le", "big.cpi", "-F", "bgr48le", "mid.rgb"])
        run(["-s", big_size, "-f", "bgr48le", "mid.rgb", "-F", "rgb48le", "file.rgb"])
        piped = subprocess.run(f"cat mid.rgb | {RGBCONV} -s {big_size} -f bgr48le rgb:- -F rgb48le rgb:-",
                               shell=True, capture_output=True)
        check("a bgr48le planar stream to rgb48le", [piped.stdout], read_files("rgb", "file"))
        row = big_w * 8
        stride = row + 24
        rows = [big[r * row:(r + 1) * row] + bytes(24) for r in range(big_h)]
        with open("framed.cpi", "wb") as f:
            f.write(bytes(512) + bytes(stride * big_h) + b"".join(rows))
        run(["-s", big_size, "-f", "rgba64le", "--offset", "512", "--stride", str(stride), "--frame", "1",
             "framed.cpi", "-F", "rgba64le", "back.cpi"])
        check("the second of two padded pictures after a header", read_files("cpi", "back"), [big])

        # A grey picture drawn at the terminal: one plane for all three colours, in 24-bit
        # colour escapes whose red, green and blue are equal.
        run(["-s", size, "in8.cpi", "-F", "gray", "grey.cpi"])
        shown = subprocess.run([RGBCONV, "--show", "-s", size, "-f", "gray", "grey.cpi"], capture_output=True,
                               env=dict(os.environ, COLUMNS="40", LINES="12", COLORTERM="truecolor"))
        colours = re.findall(rb"\033\[[34]8;2;(\d+);(\d+);(\d+)m", shown.stdout)
        if shown.returncode != 0 or not colours or any(len(set(c)) != 1 for c in colours):
            failures.append(f"--show -f gray: exit {shown.returncode}, {len(colours)} colours, "
                            f"{shown.stderr.decode().strip()}")

        # Formats a layout cannot hold, and names that are no format's: usage errors.
        run(["-s", size, "in8.cpi", "in8.bmp"])
        refusals = [
            (["-s", size, "in8.cpi", "-F", "rgba", "x.r"], "plane files hold a red, a green and a blue plane"),
            (["-s", size, "in8.cpi", "-F", "rgb565le", "x.rgb"], "only pixel interleave holds"),
            (["-f", "gray", "in8.bmp", "x.cpi"], "is BMP"),
            (["-s", size, "in8.cpi", "-F", "bgra", "x.bmp"], "describes a raw file"),
            (["-s", size, "-f", "rgba32", "in8.cpi", "x.bmp"], "names no sample format; use one of rgb24 bgr24"),
            (["-s", size, "in8.cpi", "-F", "yuv420p", "x.cpi"], "names no sample format"),
            (["-t", "png", "-F", "bgra", "in8.bmp"], "-F bgra describes a raw file; each output of -t png is PNG"),
            (["-t", "planes", "-s", size, "-F", "gray", "in8.cpi"], "-F gray does not fit each output of -t planes"),
        ]
        for args, reason in refusals:
            done = run(args, expect_status=2)
            if reason not in done.stderr.decode():
                failures.append(f"rgbconv {' '.join(args)}: {done.stderr.decode().strip()!r} lacks {reason!r}")
            if os.path.exists("x.r") or os.path.exists("x.rgb") or os.path.exists("x.cpi"):
                failures.append(f"rgbconv {' '.join(args)} wrote a file")
        # A length that another format explains is refused with that format named, and
        # no sizes that fit only because the pixels are not of the format given.
        for args, reason in [
            (["-s", size, "-f", "rgb24", "in16.cpi", "x.bmp"],
             f"in16.cpi: {W * H * 8} bytes, but {size} needs {W * H * 3}; 8 bytes a pixel: -f rgba64le?\n"),
            (["-s", size, "-f", "rgba", "in8.cpi", "x.bmp"],
             f"in8.cpi: {W * H * 3} bytes, but {size} needs {W * H * 4}; 3 bytes a pixel: -f rgb24?\n"),
            (["-s", size, "-f", "rgb565le", "in8.cpi", "x.bmp"],
             f"in8.cpi: {W * H * 3} bytes, but {size} needs {W * H * 2}; 3 bytes a pixel: -f rgb24?; "
             f"rows of {W * 3} bytes: --stride {W * 3}?; {W * H} bytes more: a header? --offset {W * H}\n"),
        ]:
            done = run(args, expect_status=1)
            if not done.stderr.decode().endswith(reason):
                failures.append(f"rgbconv {' '.join(args)}: {done.stderr.decode()!r}, not ending {reason!r}")
    finally:
        shutil.rmtree(work)

    for f in failures:
        print("FAILED:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
