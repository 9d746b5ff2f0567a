"""The raw file model that the guess benchmark writes: sample formats (ffmpeg's pix_fmt names),
rows padded to a stride, a header before the picture, and frames back to back.

Plain Python bytes only: every format is its byte positions, each a whole-picture stream of one
byte a pixel that a slice assignment puts in place.
"""

import random

# Each format's bytes, in order, by the stream that fills each. R G B are 8-bit samples; Rh Rl the
# high and low bytes of a 16-bit one; A an opaque alpha, X a padding byte; Y grey; P565h P565l
# the high and low bytes of a 5-6-5 pixel with red in its top bits, Q565 with blue there; the
# same for 5-5-5 (its top bit clear).
FORMATS = {
    "rgb24": "R G B", "bgr24": "B G R", "rgba": "R G B A", "bgra": "B G R A", "argb": "A R G B",
    "abgr": "A B G R", "rgb0": "R G B X", "bgr0": "B G R X", "0rgb": "X R G B", "0bgr": "X B G R",
    "gray": "Y",
    "rgb48le": "Rl Rh Gl Gh Bl Bh", "rgb48be": "Rh Rl Gh Gl Bh Bl",
    "bgr48le": "Bl Bh Gl Gh Rl Rh", "bgr48be": "Bh Bl Gh Gl Rh Rl",
    "rgba64le": "Rl Rh Gl Gh Bl Bh A A", "rgba64be": "Rh Rl Gh Gl Bh Bl A A",
    "bgra64le": "Bl Bh Gl Gh Rl Rh A A", "bgra64be": "Bh Bl Gh Gl Rh Rl A A",
    "gray16le": "Yl Yh", "gray16be": "Yh Yl",
    "rgb565le": "P565l P565h", "rgb565be": "P565h P565l", "bgr565le": "Q565l Q565h", "bgr565be": "Q565h Q565l",
    "rgb555le": "P555l P555h", "rgb555be": "P555h P555l", "bgr555le": "Q555l Q555h", "bgr555be": "Q555h Q555l",
}
DEFAULT = "rgb24"


def channels(name):
    """Samples a pixel, alpha and padding included."""
    if "565" in name or "555" in name:
        return 3
    return len({part[0] for part in FORMATS[name].split()})


def family(name):
    """(bytes a pixel, channels): what the bytes show of a format whatever its order."""
    return len(FORMATS[name].split()), channels(name)


def twins(name):
    """The formats whose bytes this one's cannot be told from in a picture: red and blue swapped
    (a picture is a picture either way), and alpha for padding (an opaque alpha and a padding
    byte are both one value throughout)."""
    swapped = name.replace("rgb", "@").replace("bgr", "rgb").replace("@", "bgr")
    found = {name, swapped}
    for one in list(found):
        found.add(one.replace("a", "0") if one in ("rgba", "bgra", "argb", "abgr") else one)
        found.add(one.replace("0", "a") if one in ("rgb0", "bgr0", "0rgb", "0bgr") else one)
    return found & FORMATS.keys()


def tolerance(name):
    """How far an 8-bit sample converted from this format may be from the picture's own."""
    if "565" in name or "555" in name:
        return 8
    return 1 if len(FORMATS[name].split()) in (2, 6, 8) else 0


def _or(first, second):
    size = len(first)
    return (int.from_bytes(first, "big") | int.from_bytes(second, "big")).to_bytes(size, "big")


def _table(function):
    return bytes(function(v) for v in range(256))


class Streams:
    """The picture's samples as streams of one byte a pixel, from 16-bit big-endian RGB."""

    def __init__(self, rgb16):
        self.pixels = len(rgb16) // 6
        self.parts = {}
        for k, channel in enumerate("RGB"):
            self.parts[f"{channel}h"] = rgb16[2 * k::6]
            self.parts[f"{channel}l"] = rgb16[2 * k + 1::6]
            self.parts[channel] = self.parts[f"{channel}h"]
        self.parts["A"] = b"\xff" * self.pixels
        self.parts["X"] = bytes(self.pixels)

    def get(self, part):
        if part not in self.parts:
            self.parts[part] = self._make(part)
        return self.parts[part]

    def _make(self, part):
        if part.startswith("Y"):
            self._grey()
            return self.parts[part]
        red, green, blue = self.parts["R"], self.parts["G"], self.parts["B"]
        top, bottom = (red, blue) if part[0] == "P" else (blue, red)
        if part[1:4] == "565":
            high = _or(top.translate(_table(lambda v: v & 0xF8)), green.translate(_table(lambda v: v >> 5)))
            low = _or(green.translate(_table(lambda v: (v >> 2 & 7) << 5)), bottom.translate(_table(lambda v: v >> 3)))
        else:
            high = _or(top.translate(_table(lambda v: v >> 3 << 2)), green.translate(_table(lambda v: v >> 6)))
            low = _or(green.translate(_table(lambda v: (v >> 3 & 7) << 5)), bottom.translate(_table(lambda v: v >> 3)))
        self.parts[part[:4] + "h"], self.parts[part[:4] + "l"] = high, low
        return self.parts[part]

    def _grey(self):
        """Y = (19595 R + 38470 G + 7471 B + 32768) >> 16 on 16-bit samples, all pixels at once: each
        pixel a 6-byte lane of one big integer, too wide for the sum to carry into the next."""
        def lanes(channel):
            spread = bytearray(6 * self.pixels)
            spread[4::6] = self.parts[f"{channel}h"]
            spread[5::6] = self.parts[f"{channel}l"]
            return int.from_bytes(spread, "big")
        half = int.from_bytes(b"\0\0\0\0\x80\0" * self.pixels, "big")
        total = 19595 * lanes("R") + 38470 * lanes("G") + 7471 * lanes("B") + half
        summed = total.to_bytes(6 * self.pixels, "big")
        self.parts["Yh"], self.parts["Yl"] = summed[2::6], summed[3::6]
        self.parts["Y"] = self.parts["Yh"]

    def pack(self, name):
        """The picture's pixels in a format, packed."""
        parts = FORMATS[name].split()
        out = bytearray(len(parts) * self.pixels)
        for k, part in enumerate(parts):
            out[k::len(parts)] = self.get(part)
        return bytes(out)

    def expected(self, name):
        """The 8-bit RGB pixels that a right conversion of this format gives, within tolerance()."""
        if name.startswith("gray"):
            grey = self.get("Y")
            return self.pack_parts([grey, grey, grey])
        return self.pack_parts([self.parts["R"], self.parts["G"], self.parts["B"]])

    def pack_parts(self, parts):
        out = bytearray(3 * self.pixels)
        for k, part in enumerate(parts):
            out[k::3] = part
        return bytes(out)


def padded_stride(row):
    """A framebuffer's pitch: the row rounded up to 64 bytes, or 64 more where it is already."""
    stride = (row + 63) // 64 * 64
    return stride if stride > row else row + 64


def header(seed, size=512):
    """A header that is no picture: a name, a few fields, then zeros."""
    pick = random.Random(seed)
    start = b"FBDUMP\x00\x01" + bytes(pick.randrange(256) for _ in range(56))
    return start + bytes(size - len(start))


def dump(packed, row, height, stride=None, offset=0, frames=1, seed=0):
    """A file of the model: `offset` bytes of header, then `frames` pictures of `height` rows of
    `row` bytes each `stride` apart (zero padding). A second frame is the first scrolled by a
    quarter of its height, as a screen is."""
    rows = [packed[r * row:(r + 1) * row] for r in range(height)]
    pad = bytes((stride or row) - row)
    pictures = []
    for frame in range(frames):
        shift = frame * height // 4
        turned = rows[shift:] + rows[:shift]
        pictures.append(b"".join(r + pad for r in turned))
    return (header(seed, offset) if offset else b"") + b"".join(pictures)


def read_bmp(data):
    """(width, height, rows of 8-bit RGB top down) of a 24-bit BMP, or None."""
    if len(data) < 54 or data[:2] != b"BM":
        return None
    start = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    if int.from_bytes(data[28:30], "little") != 24 or width <= 0 or height == 0:
        return None
    stride = (3 * width + 3) // 4 * 4
    order = range(abs(height) - 1, -1, -1) if height > 0 else range(abs(height))
    rows = []
    for r in order:
        line = data[start + r * stride:start + r * stride + 3 * width]
        rgb = bytearray(len(line))
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::3], line[1::3], line[0::3]
        rows.append(bytes(rgb))
    return width, abs(height), b"".join(rows)


def compare(pixels, expected, allowed, points=4096):
    """'right' when the converted pixels are the expected ones (within `allowed` a sample, at
    `points` pixels spread through the picture), 'swapped' when so with red and blue exchanged,
    else 'wrong'."""
    if pixels == expected:
        return "right"
    if len(pixels) != len(expected):
        return "wrong"
    count = len(expected) // 3
    spots = sorted({(i * 7919) % count for i in range(min(points, count))})

    def near(order):
        return all(abs(pixels[3 * s + k] - expected[3 * s + order[k]]) <= allowed for s in spots for k in range(3))
    if near((0, 1, 2)):
        return "right"
    return "swapped" if near((2, 1, 0)) else "wrong"
