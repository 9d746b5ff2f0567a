#!/usr/bin/env python3
"""How well rgbconv guesses the size and layout of headerless files.

Builds a corpus at run time: ImageMagick's built-in pictures and the photographs of
the Debian package mate-backgrounds where it is installed (apt-get install
mate-backgrounds), each cut (scaled to cover, then cropped, so that nothing is
stretched) at many sizes, written in every raw layout. Each file is guessed as
`NAME.raw` (size and layout guessed), and converted with `-s auto` under its own
extension, whose output is checked against the conversion with the true size.

Prints top-1 size, top-1 layout and top-3 size over the pictures that have rows to
show, the wrong picks of -s auto (any is a fault), how the flat pictures and the
pictures of one line were judged (they should be "cannot tell"), and the time and peak
memory of a guess, also for a 100 MB file.

Then framebuffer dumps of the same kinds of pictures and of rendered text, in rgb24, rgba,
bgr0, rgb48le, gray, gray16le and rgb565le, with padded rows, headers and 2 or 3 frames
(bench/guess_first_dumps.py):
the stride, offset and frames found and the wrong picks of -s auto (--no-dumps leaves them out).

A second corpus, of pictures the guess was not tuned on, is built from other Debian packages:
text pages, terminal screens, icon views, charts, dithers, pixel art, tiled patterns, noisy
and dark photographs, rendered wallpapers, flat and noise pictures, at the sizes devices use,
in each raw layout and as framebuffer dumps in every sample format with padded rows, a header
or two frames (bench/guess_second_corpus.py says how; bench/guess_pictures.py names the
packages and the rule by which each case is labelled clear, either or unclear before it is
scored). Its tables are by category.

A third corpus is held out: never looked at while the guess is tuned, and built from Debian
packages that neither other corpus uses (bench/guess_third_pictures.py names them): the same
categories and tables as the second, at other sizes, and framebuffer dumps in rgb565le, gray,
gray16le, rgb48le, rgba, bgra, bgr0 and rgb24 with rows padded to 4, 16 or 64 bytes, headers of
odd and round lengths, and two frames alike or different (bench/guess_third_corpus.py). Like the
second, it installs nothing: it names the packages that would complete it and leaves out what
is absent.

    bench/guess_accuracy.py build/release/rgbconv [--quick] [--corpus first|second|third|both|all]

The first and second corpora (both) by default; with --quick (which CI runs) the first alone,
unless --corpus says; all adds the third. It fails on any wrong pick of -s auto.
"""

import argparse
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The modules beside this script leave no __pycache__ in the clone, which CI checks is clean.
sys.dont_write_bytecode = True
import guess_first_dumps  # noqa: E402
import guess_second_corpus  # noqa: E402
import guess_third_corpus  # noqa: E402

SIZES = [(640, 480), (641, 480), (480, 640), (317, 211), (211, 317), (100, 300), (300, 100),
         (1024, 768), (1920, 1080), (2000, 60), (60, 2000), (37, 29), (13, 11)]
LINES = [(999, 1), (1, 999), (6000, 1), (1, 6000)]
BUILT_IN = ["rose:", "logo:", "wizard:", "granite:", "netscape:", "-size 800x600 -seed 7 plasma:fractal"]
FLAT = ["xc:red", "xc:gray50"]
LAYOUTS = ["rgb", "cpi", "cli"]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def cut(source, width, height, path, grey=False):
    """The source scaled to cover width x height and cropped to it, as pixel interleave. A
    column is cut as a row, turned."""
    column = width == 1 and height > 1
    if column:
        width, height = height, width
    args = ["convert", *source.split(), "-resize", f"{width}x{height}^", "-gravity", "center",
            "-extent", f"{width}x{height}"]
    if column:
        args += ["-rotate", "90"]
    if grey:
        args += ["-colorspace", "Gray", "-type", "TrueColor"]
    return run(args + ["-depth", "8", f"rgb:{path}"]).returncode == 0


def guess(rgbconv, path):
    """The candidates --guess prints, as (size, layout) pairs, and the seconds it took."""
    start = time.perf_counter()
    done = run([rgbconv, "--guess", path])
    seconds = time.perf_counter() - start
    lines = done.stdout.decode().splitlines()
    return [tuple(line.split()[:2]) for line in lines], "cannot tell" in done.stdout.decode(), seconds


def first_corpus(rgbconv, options):
    """Guesses and converts the first corpus and prints its table; returns the number of wrong
    picks of -s auto."""
    photos = sorted(glob.glob("/usr/share/backgrounds/mate/nature/*.jpg"))
    sources = [(s, False) for s in BUILT_IN + photos] + [(p, True) for p in photos[:3]]
    sizes = SIZES
    if options.quick:
        sources, sizes = sources[:4], SIZES[:4]
    if not photos:
        print("no photographs: apt-get install mate-backgrounds for them", file=sys.stderr)

    folder = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    started_in = os.getcwd()
    os.chdir(folder)
    counts = dict(cases=0, size1=0, layout1=0, size3=0, auto_cases=0, auto_picked=0, auto_wrong=0)
    tiny = dict(cases=0, size1=0, layout1=0, size3=0, auto_cases=0, auto_picked=0, auto_wrong=0)
    judged = dict(flat=[0, 0], line=[0, 0])  # [cannot tell, cases]
    seconds = []
    wrong = []

    def one_picture(name, width, height, kind):
        """Guesses every layout of pic.cpi; `kind` is 'rows', 'flat' or 'line'. Pictures of
        fewer than 1000 pixels are counted apart, as `tiny`."""
        tally = tiny if width * height < 1000 else counts
        run([rgbconv, "-s", f"{width}x{height}", "pic.cpi", "pic.rgb"], check=True)
        run([rgbconv, "-s", f"{width}x{height}", "pic.cpi", "pic.cli"], check=True)
        run([rgbconv, "-s", f"{width}x{height}", "pic.cpi", "pic.r"], check=True)
        run([rgbconv, "-s", f"{width}x{height}", "pic.cpi", "truth.bmp"], check=True)
        truth = open("truth.bmp", "rb").read()
        size = f"{width}x{height}"
        for layout in LAYOUTS:
            os.replace(f"pic.{layout}", "pic.raw")
            candidates, cannot_tell, took = guess(rgbconv, "pic.raw")
            os.replace("pic.raw", f"pic.{layout}")
            seconds.append(took)
            if kind != "rows":
                judged[kind][0] += cannot_tell
                judged[kind][1] += 1
                continue
            tally["cases"] += 1
            sizes_seen = []
            for s, _ in candidates:
                if s not in sizes_seen:
                    sizes_seen.append(s)
            top = candidates[0] if candidates else ("", "")
            tally["size1"] += top[0] == size
            tally["layout1"] += top[1] == layout
            tally["size3"] += size in sizes_seen[:3]
            if top != (size, layout):
                wrong.append(f"{name} {size} {layout}: guessed {top[0]} {top[1]}")
        for layout in LAYOUTS + ["r"]:
            if kind == "rows":
                tally["auto_cases"] += 1
            if os.path.exists("auto.bmp"):
                os.remove("auto.bmp")
            done = run([rgbconv, "-s", "auto", f"pic.{layout}", "auto.bmp"])
            if done.returncode == 0:
                tally["auto_picked"] += kind == "rows"
                if open("auto.bmp", "rb").read() != truth:
                    tally["auto_wrong"] += 1
                    wrong.append(f"{name} {size} {layout}: -s auto picked a wrong size")

    for source, grey in sources:
        name = os.path.basename(source) + (" (grey)" if grey else "")
        for width, height in sizes:
            if cut(source, width, height, "pic.cpi", grey):
                one_picture(name, width, height, "rows")
        if not options.quick:
            for width, height in LINES:
                if cut(source, width, height, "pic.cpi", grey):
                    one_picture(name, width, height, "line")
    for source in FLAT:
        for width, height in sizes[:4]:
            if cut(source, width, height, "pic.cpi"):
                one_picture(source, width, height, "flat")

    # A 100 MB file: its guess's time (the median of 7, back to back, its pages in the
    # cache as for the others) and peak memory, from GNU time.
    big_seconds = big_rss = None
    if not options.quick and cut(sources[-1][0], 5760, 5760, "big.raw"):
        run([rgbconv, "--guess", "big.raw"])
        times = []
        for _ in range(7):
            start = time.perf_counter()
            done = run(["/usr/bin/time", "-f", "%M", rgbconv, "--guess", "big.raw"])
            times.append(time.perf_counter() - start)
            big_rss = max(big_rss or 0, int(done.stderr.decode().split()[-1]))
        big_seconds = statistics.median(times)
        os.remove("big.raw")
    for leftover in os.listdir(folder):
        os.remove(leftover)
    os.chdir(started_in)

    print(f"{len(sources)} pictures; {counts['cases']} files with rows of at least 1000 pixels, "
          f"{tiny['cases']} of fewer (sizes x layouts)")
    print("| measure | at least 1000 pixels | fewer |")
    print("| --- | --- | --- |")

    def share(key, of="cases"):
        return " | ".join(f"{t[key] / t[of]:.1%}" if t[of] else "-" for t in (counts, tiny))

    print(f"| top-1 size | {share('size1')} |")
    print(f"| top-1 layout | {share('layout1')} |")
    print(f"| top-3 size | {share('size3')} |")
    print(f"| -s auto converted | {share('auto_picked', 'auto_cases')} |")
    print(f"| -s auto wrong picks | {counts['auto_wrong']} | {tiny['auto_wrong']} |")
    for kind, (told, of) in judged.items():
        if of:
            print(f"| {kind} pictures judged 'cannot tell' | {told} of {of} | |")
    print(f"| time a guess (process), median / max | {statistics.median(seconds) * 1000:.1f} / "
          f"{max(seconds) * 1000:.1f} ms | |")
    if big_seconds is not None:
        print(f"| 100 MB file (5760x5760): time, peak RSS | {big_seconds * 1000:.1f} ms, {big_rss / 1024:.1f} MiB | |")
    if wrong:
        print("\nmisses:", *wrong, sep="\n  ")
    dumps_wrong = 0 if options.no_dumps else guess_first_dumps.run_dumps(os.path.abspath(rgbconv), options.quick, folder)
    for leftover in os.listdir(folder):
        os.remove(os.path.join(folder, leftover))
    os.rmdir(folder)
    return counts["auto_wrong"] + tiny["auto_wrong"] + dumps_wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("rgbconv")
    parser.add_argument("--quick", action="store_true", help="a few pictures and sizes only")
    parser.add_argument("--no-dumps", action="store_true", help="leave out the first corpus's framebuffer dumps")
    parser.add_argument("--corpus", choices=["first", "second", "third", "both", "all"],
                        help="which corpus to build (both: first and second; the first alone with --quick; "
                        "all: the three)")
    options = parser.parse_args()
    rgbconv = os.path.abspath(options.rgbconv)
    corpus = options.corpus or ("first" if options.quick else "both")
    wrong_picks = 0
    if corpus in ("first", "both", "all"):
        print("== first corpus")
        wrong_picks += first_corpus(rgbconv, options)
    if corpus in ("second", "both", "all"):
        print("\n== second corpus")
        wrong_picks += guess_second_corpus.run(rgbconv, options.quick)
    if corpus in ("third", "all"):
        print("\n== third corpus")
        wrong_picks += guess_third_corpus.run(rgbconv, options.quick)
    return 1 if wrong_picks else 0


if __name__ == "__main__":
    sys.exit(main())
