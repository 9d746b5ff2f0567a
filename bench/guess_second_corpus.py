"""The guess benchmark's second corpus: pictures the guess was not tuned on (guess_pictures),
at the sizes devices use, in each raw layout, and as framebuffer dumps in every sample format
with padded rows, a header or two frames (raw_formats).

Each picture is drawn once a size as 16-bit RGB; the files are made from it in Python. A file
is guessed as NAME.raw (the plane files as NAME.r), and converted with `-s auto` to BMP: a
layout's file under its own extension, a dump as NAME.raw, or as NAME.cpi where the command line
refuses a .raw. The BMP is read here and compared with the picture; a conversion of the wrong
size or format is a wrong pick.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import guess_pictures
from guess_scores import Case, parse, table
from raw_formats import FORMATS, Streams, compare, dump, padded_stride, read_bmp, tolerance

# Each dump format takes these in turn, shifted by size and picture, so that every format
# meets each of them.
VARIANTS = [dict(), dict(stride=True), dict(offset=512), dict(frames=2), dict(stride=True, offset=512, frames=2)]


def dump_category(form):
    if form in ("rgb24", "bgr24"):
        return "dumps: 8-bit RGB"
    if form.startswith("gray"):
        return "dumps: grey"
    if "565" in form or "555" in form:
        return "dumps: 5-6-5 and 5-5-5"
    return "dumps: 16-bit" if len(FORMATS[form].split()) > 4 else "dumps: 8-bit with alpha or padding"


DUMP_CATEGORIES = ["dumps: 8-bit RGB", "dumps: 8-bit with alpha or padding", "dumps: grey",
                   "dumps: 16-bit", "dumps: 5-6-5 and 5-5-5"]


# The misses printed after the tables, by kind.
LISTS = (("auto wrong", "-s auto wrong picks"), ("clearly wrong", "'clearly' on a wrong answer"),
         ("not drawn", "pictures not drawn"))


class Runner:
    # The pictures also written as framebuffer dumps (by dumps()); another corpus's runner names its own.
    dumped = guess_pictures.DUMPED

    def __init__(self, rgbconv, folder):
        self.rgbconv, self.folder = rgbconv, folder

    def guess(self, case, path):
        done = subprocess.run([self.rgbconv, "--guess", path], capture_output=True)
        return case.score_guess(parse(done.stdout.decode(errors="replace")))

    def auto(self, case, path, expected, allowed, fallback=None):
        """Converts with -s auto; case.auto becomes refused, right, swapped or wrong."""
        output = os.path.join(os.path.dirname(path), "auto.bmp")
        done = subprocess.run([self.rgbconv, "-s", "auto", path, output], capture_output=True)
        if done.returncode == 2 and fallback:
            os.replace(path, fallback)
            done = subprocess.run([self.rgbconv, "-s", "auto", fallback, output], capture_output=True)
            os.replace(fallback, path)
        if done.returncode != 0:
            case.auto = "refused"
            return None
        with open(output, "rb") as converted:
            picture = read_bmp(converted.read())
        os.remove(output)
        if picture is None or picture[:2] != (case.width, case.height):
            case.auto = "wrong"
        else:
            case.auto = compare(picture[2], expected, allowed)
        if case.auto == "wrong":
            size = f"{picture[0]}x{picture[1]}" if picture else "no BMP"
            return "auto wrong", f"{case.category}, {case.name}, {case.describe()}: -s auto wrote {size}"
        return None

    def one(self, job):
        """The cases of one picture at one size: its layouts, and its dumps where it has them."""
        index, picture, (width, height), size_index = job
        folder = os.path.join(self.folder, f"job{index}")
        os.mkdir(folder)
        misses, cases = [], []
        source = os.path.join(folder, "pic.rgb16")
        if not guess_pictures.draw(picture, width, height, folder, ["-depth", "16", "-endian", "MSB", f"rgb:{source}"]):
            shutil.rmtree(folder)
            return cases, [("not drawn", f"{picture.category}, {picture.name}, {width}x{height}")]
        with open(source, "rb") as drawn:
            streams = Streams(drawn.read())
        if streams.pixels != width * height:
            shutil.rmtree(folder)
            return cases, [("not drawn", f"{picture.category}, {picture.name}, {width}x{height}, at another size")]
        red, green, blue = streams.get("R"), streams.get("G"), streams.get("B")
        interleaved = streams.pack("rgb24")
        files = dict(cpi=interleaved, rgb=red + green + blue,
                     cli=b"".join(p[r * width:(r + 1) * width] for r in range(height) for p in (red, green, blue)))
        raw = os.path.join(folder, "pic.raw")
        for layout in ("rgb", "cpi", "cli"):
            case = Case(picture.category, picture.name, picture.label, width, height, layout)
            with open(raw, "wb") as out:
                out.write(files[layout])
            misses.append(self.guess(case, raw))
            named = os.path.join(folder, f"pic.{layout}")
            os.replace(raw, named)
            misses.append(self.auto(case, named, interleaved, 0))
            os.remove(named)
            cases.append(case)
        case = Case(picture.category, picture.name, picture.label, width, height, "planes")
        for plane, samples in zip("rgb", (red, green, blue)):
            with open(os.path.join(folder, f"pic.{plane}"), "wb") as out:
                out.write(samples)
        misses.append(self.guess(case, os.path.join(folder, "pic.r")))
        misses.append(self.auto(case, os.path.join(folder, "pic.r"), interleaved, 0))
        cases.append(case)
        if picture.name in self.dumped:
            cases += self.dumps(streams, picture, width, height, index, size_index, folder, misses)
        shutil.rmtree(folder)
        return cases, [m for m in misses if m]

    def dumps(self, streams, picture, width, height, index, size_index, folder, misses):
        """The picture's framebuffer dumps, one a sample format."""
        return [self.one_dump(streams, picture, width, height, form, VARIANTS[(k + size_index + index) % len(VARIANTS)],
                              folder, misses) for k, form in enumerate(FORMATS)]

    def one_dump(self, streams, picture, width, height, form, variant, folder, misses):
        row = width * len(FORMATS[form].split())
        stride = padded_stride(row) if variant.get("stride") else None
        case = Case(dump_category(form), picture.name, picture.label, width, height, "cpi", form, stride,
                    variant.get("offset", 0), variant.get("frames", 1))
        path = os.path.join(folder, "dump.raw")
        with open(path, "wb") as out:
            out.write(dump(streams.pack(form), row, height, stride, case.offset, case.frames, seed=width * height))
        misses.append(self.guess(case, path))
        misses.append(self.auto(case, path, streams.expected(form), tolerance(form),
                                fallback=os.path.join(folder, "dump.cpi")))
        os.remove(path)
        return case


def run(rgbconv, quick=False, workers=4):
    """Builds the corpus in a temporary folder, guesses and converts every file, prints the
    tables; returns the number of wrong picks of -s auto."""
    return run_corpus("second corpus", guess_pictures, Runner, rgbconv, quick, workers)


def run_corpus(title, source, runner, rgbconv, quick, workers, extra_lists=()):
    """Runs a corpus whose pictures come from the module `source` (its pictures(), SIZES and
    missing()) and whose files the Runner class `runner` makes, guesses and converts; prints
    the kinds of misses in LISTS and `extra_lists` after the tables, 20 of each."""
    absent = source.missing()
    if absent:
        print(f"{title}: apt-get install {' '.join(absent)} for all of its pictures", file=sys.stderr)
    pictures = source.pictures()
    jobs = []
    for picture in pictures:
        sizes = picture.sizes[::4] if quick else picture.sizes
        for size in sizes:
            jobs.append((len(jobs), picture, size, source.SIZES.index(size) if size in source.SIZES else 0))
    folder = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    cases, misses = [], []
    try:
        with ThreadPoolExecutor(max_workers=workers) as pool:
            for found, missed in pool.map(runner(rgbconv, folder).one, jobs):
                cases += found
                misses += missed
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    categories = []
    for picture in pictures:
        if picture.category not in categories:
            categories.append(picture.category)
    labels = {label: sum(c.label == label for c in cases) for label in ("clear", "either", "unclear")}
    print(f"{title}: {len(pictures)} pictures at {len({job[2] for job in jobs})} sizes, "
          f"{len(cases)} files: {labels['clear']} clear, {labels['either']} either, {labels['unclear']} unclear")
    print("labels, set before anything is guessed:\n" + guess_pictures.LABEL_RULE + "\n")
    print(table(cases, categories + DUMP_CATEGORIES))
    for kind, heading in LISTS + extra_lists:
        chosen = [line for k, line in misses if k == kind]
        if chosen:
            print(f"\n{heading} ({len(chosen)}):", *chosen[:20], sep="\n  ")
            if len(chosen) > 20:
                print(f"  and {len(chosen) - 20} more")
    return sum(c.auto == "wrong" for c in cases)
