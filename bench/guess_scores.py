"""How a guess and a conversion with `-s auto` compare with the truth of a case, and the tables
of the second corpus.

A line of `--guess` is `WxH LAYOUT FORMAT[ stride=N][ offset=N][ frames=N]  note`; the older
`WxH LAYOUT  note` is read as FORMAT rgb24, rows packed, no offset, one frame.
"""

from raw_formats import DEFAULT, FORMATS, family, twins


def parse(output):
    """The candidates of a guess's standard output, likeliest first."""
    candidates = []
    for line in output.splitlines():
        head, _, note = line.partition("  ")
        tokens = head.split()
        if not tokens:
            continue
        candidate = dict(size=tokens[0], layout=tokens[1] if len(tokens) > 1 else "", format=DEFAULT,
                         stride=None, offset=0, frames=1, note=note)
        for token in tokens[2:]:
            key, equals, value = token.partition("=")
            if equals and key in ("stride", "offset", "frames") and value.isdigit():
                candidate[key] = int(value)
            else:
                candidate["format"] = token
        candidates.append(candidate)
    return candidates


class Case:
    """One file of the corpus and what is true of it: the size of a frame, the layout, the
    format, the stride (None: packed), the offset and the frames; its category and label."""

    def __init__(self, category, name, label, width, height, layout, form=DEFAULT, stride=None,
                 offset=0, frames=1):
        self.category, self.name, self.label = category, name, label
        self.width, self.height, self.layout, self.format = width, height, layout, form
        self.stride, self.offset, self.frames = stride, offset, frames
        self.scores, self.auto = {}, None

    @property
    def size(self):
        return f"{self.width}x{self.height}"

    def row(self, form, layout):
        """Bytes a row holds packed: a pixel's bytes interleaved, one sample a pixel otherwise."""
        step = len(FORMATS[form].split()) if form in FORMATS else 3
        return self.width * step if layout == "cpi" or step != 3 else self.width

    def describe(self):
        extras = [f"{k}={v}" for k, v in (("stride", self.stride), ("offset", self.offset or None),
                                           ("frames", self.frames if self.frames > 1 else None)) if v]
        return " ".join([self.size, self.layout, self.format, *extras])

    def score_guess(self, candidates):
        """Scores the guess of the file named without a layout (or as its plane files); a miss
        is returned as (kind, line)."""
        top = candidates[0] if candidates else dict(size="", layout="", format="", stride=None, offset=0,
                                                    frames=1, note="")
        sizes = []
        for candidate in candidates:
            if candidate["size"] not in sizes:
                sizes.append(candidate["size"])
        known = top["format"] in FORMATS
        stride = top["stride"] or (self.row(top["format"], top["layout"]) if known else None)
        s = self.scores
        s["size1"] = top["size"] == self.size
        s["size3"] = self.size in sizes[:3]
        s["cannot"] = any("cannot tell" in c["note"] for c in candidates)
        s["clearly"] = top["note"].startswith("likeliest, clearly")
        if self.layout != "planes" and len(FORMATS[self.format].split()) > 1 and not self.format.startswith("gray"):
            s["layout"] = top["layout"] == self.layout
        s["family"] = known and family(top["format"]) == family(self.format)
        s["exact"] = top["format"] in twins(self.format)
        true_stride = self.stride or self.row(self.format, self.layout)
        if self.stride:
            s["stride"] = stride == true_stride
        if self.offset:
            s["offset"] = top["offset"] == self.offset
        if self.frames > 1:
            s["frames"] = top["frames"] == self.frames
        right = (s["size1"] and s.get("layout", True) and s["exact"] and stride == true_stride
                 and top["offset"] == self.offset and top["frames"] == self.frames)
        s["clearly_wrong"] = s["clearly"] and not right
        s["named_absent"] = ((not self.stride and top["stride"] not in (None, true_stride))
                             or (not self.offset and top["offset"] != 0)
                             or (self.frames == 1 and top["frames"] != 1))
        guessed = " ".join(str(top[k]) for k in ("size", "layout", "format"))
        if right:
            return None
        return ("clearly wrong" if s["clearly"] else "miss",
                f"{self.category}, {self.name}, {self.describe()}: guessed {guessed} ({top['note']})")


MEASURES = [("top-1 size", "size1"), ("top-3 size", "size3"), ("cannot tell", "cannot"),
            ("layout of a .raw", "layout"), ("format family", "family"), ("exact format", "exact"),
            ("stride", "stride"), ("offset", "offset"), ("frames", "frames")]


def share(cases, key):
    scored = [c.scores[key] for c in cases if key in c.scores]
    return f"{sum(scored) / len(scored):.1%}" if scored else "-"


def auto_share(cases):
    tried = [c for c in cases if c.auto is not None]
    converted = [c for c in tried if c.auto != "refused"]
    return f"{len(converted) / len(tried):.1%}" if tried else "-"


def counts(cases, *values):
    return sum(1 for c in cases if c.auto in values)


def table(cases, order):
    """The tables of the second corpus, by category: the cases a person can tell, then the
    others. Shares are of the cases where a measure applies."""
    lines = ["Cases a person can tell (labelled clear):", "",
             "| category | cases | " + " | ".join(name for name, _ in MEASURES)
             + " | -s auto converted | -s auto wrong | red/blue swapped | 'clearly' on a wrong answer |",
             "| --- " * (len(MEASURES) + 6) + "|"]
    clear = [c for c in cases if c.label == "clear"]
    for category in order + ["all"]:
        chosen = [c for c in clear if category in ("all", c.category)]
        if not chosen:
            continue
        lines.append(f"| {category} | {len(chosen)} | " + " | ".join(share(chosen, key) for _, key in MEASURES)
                     + f" | {auto_share(chosen)} | {counts(chosen, 'wrong')} | {counts(chosen, 'swapped')} | "
                     + f"{sum(c.scores.get('clearly_wrong', False) for c in chosen)} |")
    lines += ["", "Cases labelled either (a person may or may not tell) and unclear (cannot tell):", "",
              "| category | label | cases | top-1 size | cannot tell | 'clearly' | 'clearly' on a wrong answer "
              "| -s auto converted | -s auto wrong |", "| --- " * 9 + "|"]
    for label in ("either", "unclear"):
        for category in order + ["all"]:
            chosen = [c for c in cases if c.label == label and category in ("all", c.category)]
            if not chosen:
                continue
            lines.append(f"| {category} | {label} | {len(chosen)} | {share(chosen, 'size1')} | {share(chosen, 'cannot')} | "
                         f"{sum(c.scores.get('clearly', False) for c in chosen)} | "
                         f"{sum(c.scores.get('clearly_wrong', False) for c in chosen)} | {auto_share(chosen)} | "
                         f"{counts(chosen, 'wrong')} |")
    targets = [("top-1 size", share(clear, "size1"), ">= 98%"), ("top-3 size", share(clear, "size3"), ">= 99.5%"),
               ("cannot tell", share(clear, "cannot"), "<= 2%"), ("-s auto converted", auto_share(clear), ">= 90%"),
               ("layout of a .raw", share(clear, "layout"), ">= 98%"), ("format family", share(clear, "family"), ">= 98%")]
    targets += [(key, share(clear, key), ">= 95%") for key in ("stride", "offset", "frames")]
    targets += [("-s auto wrong picks", str(counts(cases, "wrong")), "0"),
                ("'clearly' on a wrong answer", str(sum(c.scores.get("clearly_wrong", False) for c in cases)), "0")]
    lines += ["", "Against the targets (clear cases; the last two of all labels): "
              + "; ".join(f"{name} {value} (target {target})" for name, value, target in targets)]
    named = sum(c.scores.get("named_absent", False) for c in cases)
    lines += ["", f"-s auto wrong picks, all labels: {counts(cases, 'wrong')}; 'clearly' on a wrong answer, "
              f"all labels: {sum(c.scores.get('clearly_wrong', False) for c in cases)}; a stride, offset or "
              f"frames named where the file has none: {named}"]
    return "\n".join(lines)
