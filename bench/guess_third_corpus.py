"""The guess benchmark's third corpus, held out: pictures from Debian packages that neither other
corpus uses (guess_third_pictures), at the sizes devices use and at odd ones, in each raw layout,
and as framebuffer dumps in the sample formats devices write.

It is built, guessed, converted and scored as the second corpus is (guess_second_corpus.Runner,
the same label rule and tables); only its pictures, its sizes and its dumps differ. Each dump
picture is written in rgb565le, gray, gray16le, rgb48le, rgba, bgra, bgr0 and rgb24, each format
taking two of VARIANTS in turn, shifted by size and picture: rows padded to a pitch aligned to 4,
16 or 64 bytes (a whole alignment more where the row is aligned already), a header of an odd or a
round length, two frames alike or the second scrolled, and all three at once.
"""

import os
import random

import guess_third_pictures
from guess_scores import Case
from guess_second_corpus import Runner, dump_category, run_corpus
from raw_formats import FORMATS, dump, tolerance

DUMP_FORMATS = ["rgb565le", "gray", "gray16le", "rgb48le", "rgba", "bgra", "bgr0", "rgb24"]
ODD_HEADERS = [61, 77, 138, 333, 1001, 4099]
ROUND_HEADERS = [128, 256, 1024, 4096]
VARIANTS = [dict(), dict(align=4), dict(align=16), dict(align=64), dict(header="odd"), dict(header="round"),
            dict(frames="alike"), dict(frames="scrolled"), dict(align=16, header="odd", frames="scrolled"),
            dict(align=64, header="round", frames="alike")]


def aligned_stride(row, align):
    """The row rounded up to `align` bytes, or a whole `align` more where it is a multiple already."""
    stride = (row + align - 1) // align * align
    return stride if stride > row else row + align


def header(seed, kind):
    """A header that is no picture: of an odd length, bytes at random as a vendor's block; of a
    round one, a line of text and then zeros."""
    pick = random.Random(seed)
    if kind == "odd":
        return bytes(pick.randrange(256) for _ in range(pick.choice(ODD_HEADERS)))
    size = pick.choice(ROUND_HEADERS)
    text = f"screen capture {pick.randrange(1, 99)}, panel {pick.randrange(1, 9)}\n".encode()
    return text + bytes(size - len(text))


class ThirdRunner(Runner):
    dumped = guess_third_pictures.DUMPED

    def dumps(self, streams, picture, width, height, index, size_index, folder, misses):
        """The picture in each of DUMP_FORMATS, each with two of VARIANTS, half the list apart."""
        cases = []
        for k, form in enumerate(DUMP_FORMATS):
            for half in (0, len(VARIANTS) // 2):
                turn = k + size_index + index + half
                cases.append(self.dump_case(streams, picture, width, height, form, VARIANTS[turn % len(VARIANTS)],
                                            turn, folder, misses))
        return cases

    def dump_case(self, streams, picture, width, height, form, variant, seed, folder, misses):
        """One dump of the picture, guessed and converted; its case."""
        row = width * len(FORMATS[form].split())
        stride = aligned_stride(row, variant["align"]) if "align" in variant else None
        head = header(width * height + seed, variant["header"]) if "header" in variant else b""
        frames = 2 if "frames" in variant else 1
        case = Case(dump_category(form), picture.name, picture.label, width, height, "cpi", form, stride,
                    len(head), frames)
        if variant.get("frames") == "alike":
            body = dump(streams.pack(form), row, height, stride) * 2
        else:
            body = dump(streams.pack(form), row, height, stride, frames=frames)
        path = os.path.join(folder, "dump.raw")
        with open(path, "wb") as out:
            out.write(head + body)
        misses.append(self.guess(case, path))
        misses.append(self.auto(case, path, streams.expected(form), tolerance(form),
                                fallback=os.path.join(folder, "dump.cpi")))
        os.remove(path)
        return case


def run(rgbconv, quick=False, workers=4):
    """Builds the corpus in a temporary folder, guesses and converts every file, prints the
    tables; returns the number of wrong picks of -s auto."""
    return run_corpus("third corpus", guess_third_pictures, ThirdRunner, rgbconv, quick, workers,
                      extra_lists=(("miss", "other answers not right at the top"),))
