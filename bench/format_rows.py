"""The sample formats' rows of bench/end_to_end.py: each format read to rgb24 and written
from it (pixel interleave), beside `cat` copying the larger of the two files and
ImageMagick doing the same conversion where it knows the format, with rgbconv's peak RSS.
"""

import os
import statistics
import subprocess
import time

# name: (bytes a pixel, ImageMagick's way of reading or writing it, or None)
FORMATS = {
    "bgra": (4, ["-depth", "8", "bgra:{}"]),
    "rgba": (4, ["-depth", "8", "rgba:{}"]),
    "rgb0": (4, None),
    "gray": (1, ["-depth", "8", "gray:{}"]),
    "rgb48le": (6, ["-depth", "16", "-endian", "LSB", "rgb:{}"]),
    "rgb48be": (6, ["-depth", "16", "-endian", "MSB", "rgb:{}"]),
    "rgba64le": (8, ["-depth", "16", "-endian", "LSB", "rgba:{}"]),
    "gray16be": (2, ["-depth", "16", "-endian", "MSB", "gray:{}"]),
    "rgb565le": (2, None),
    "bgr555be": (2, None),
}


def timed(argv, runs):
    """The median and best wall time of `runs` runs, in ms."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def peak_rss_mib(argv):
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], check=True, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    return int(done.stderr.decode().split()[-1]) / 1024


def rows(rgbconv, work, size, runs, imagemagick_runs):
    """One row for each format and direction: (name, ms, cat ms, ratio, RSS MiB, IM ms, IM / rgbconv)."""
    w = h = size
    plane = w * h
    picture = os.path.join(work, "in.cpi")
    with open(picture, "wb") as f:
        f.write(os.urandom(3 * plane))
    out = os.path.join(work, "out.cpi")
    copy = os.path.join(work, "copy")
    results = []
    for name, (pixel_bytes, magick) in FORMATS.items():
        dump = os.path.join(work, f"dump.{name}.cpi")
        subprocess.run([rgbconv, "-s", f"{w}x{h}", picture, "-F", name, dump], check=True)
        larger = dump if pixel_bytes > 3 else picture
        cat_ms, _ = timed(["sh", "-c", f"cat '{larger}' > '{copy}'"], runs)
        for direction, argv, im_argv in (
            (f"{name} to rgb24", [rgbconv, "-s", f"{w}x{h}", "-f", name, dump, out],
             magick and ["convert", "-size", f"{w}x{h}", *[a.format(dump) for a in magick], "-depth", "8", f"rgb:{out}"]),
            (f"rgb24 to {name}", [rgbconv, "-s", f"{w}x{h}", picture, "-F", name, out],
             magick and ["convert", "-size", f"{w}x{h}", "-depth", "8", f"rgb:{picture}",
                         *[a.format(out) for a in magick]]),
        ):
            ms, best = timed(argv, runs)
            im_ms = None
            if im_argv and imagemagick_runs:
                try:
                    im_ms = timed(im_argv, imagemagick_runs)[0]
                except subprocess.CalledProcessError:
                    pass  # beyond ImageMagick's resource limits
            results.append((direction, ms, best, cat_ms, ms / cat_ms, peak_rss_mib(argv), im_ms,
                            im_ms / ms if im_ms else None))
        os.remove(dump)
    return results


def table(results, size):
    lines = [f"| {size} x {size} | rgbconv ms median (best) | cat ms median | ratio | peak RSS MiB | "
             "ImageMagick ms median | ImageMagick / rgbconv |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    for direction, ms, best, cat_ms, ratio, rss, im_ms, im_ratio in results:
        im = f"{im_ms:.0f} | {im_ratio:.1f}" if im_ms else "- | -"
        lines.append(f"| {direction} | {ms:.0f} ({best:.0f}) | {cat_ms:.0f} | {ratio:.2f} | {rss:.1f} | {im} |")
    return "\n".join(lines)
