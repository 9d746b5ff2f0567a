"""The pictures of the guess benchmark's second corpus, drawn at run time at a given size.

Every picture comes from Debian packages that the first corpus does not use, or is drawn by
ImageMagick or gnuplot from a fixed seed:

    fonts-dejavu-core, fonts-liberation    text pages and terminal screens
    adwaita-icon-theme                     icon views and pixel art
    gnuplot-nox                            charts
    plasma-workspace-wallpapers            photographs (dithered, noisy, dark) and rendered wallpapers
    gnome-backgrounds                      rendered wallpapers
    base-files                             the words of the text (common-licenses/GPL-3)

Each picture is labelled before anything is guessed, by what a person shown it at its size and
at a wrong one would tell (LABEL_RULE); the label is the picture's, so that a rule cannot bend
to what the guess says.
"""

import glob
import os
import random
import subprocess

LABEL_RULE = """\
clear    shapes that run over many rows and columns (lines of text, icons, axes and marks, a
         photograph's edges, a wallpaper's curves) over a tenth of the height or more: shown the
         picture at its size and at a wrong one, a person tells which is right.
either   shapes are there, but few, faint or hidden: under a tenth of the height holds them (a
         nearly blank page), the picture is near black (samples under 16) or drowned in noise,
         or it is one tile repeated, so that a width a period away shows nearly the same tiling.
unclear  nothing that a wrong size breaks: one colour, noise alone, rows each of one colour (a
         top-to-bottom gradient), upright stripes (every multiple of their period reads the same),
         one line of pixels."""

SIZES = [(240, 320), (320, 240), (480, 800), (720, 1280), (1080, 1920), (1366, 768), (1920, 1080),
         (800, 600), (1024, 768), (1023, 677), (999, 333)]
A4_150_DPI = (1240, 1754)

WALLPAPERS = "/usr/share/wallpapers"
PHOTOS = ["Path", "EveningGlow", "FallenLeaf", "Kite", "BytheWater", "ColdRipple", "OneStandsOut",
          "summer_1am"]
RENDERED = ["Altai/contents/images/5120x2880.png", "Honeywave/contents/images/5120x2880.jpg",
            "Kay/contents/images/5120x2880.png", "Opal/contents/images/3840x2160.png",
            "Shell/contents/images/5120x2880.jpg", "Volna/contents/images/5120x2880.jpg"]
GNOME = "/usr/share/backgrounds/gnome"
ICONS = "/usr/share/icons/Adwaita"
LICENSE = "/usr/share/common-licenses/GPL-3"


def photo(name):
    return f"{WALLPAPERS}/{name}/contents/images/2560x1440.jpg"


def cover(width, height):
    """Scaled to cover width x height and cropped to it, so that nothing is stretched."""
    return ["-resize", f"{width}x{height}^", "-gravity", "center", "-extent", f"{width}x{height}"]


def words():
    with open(LICENSE, encoding="utf-8") as text:
        return text.read().split()


def paragraphs(seed, count):
    """Paragraphs of the license's words from a fixed place, `count` words in all."""
    every = words()
    start = random.Random(seed).randrange(len(every) - count)
    chosen = every[start:start + count]
    return [" ".join(chosen[i:i + 60]) for i in range(0, len(chosen), 60)]


def terminal_text(seed, rows):
    """A shell session: a prompt, a long listing, a build's lines, from a fixed seed."""
    pick = random.Random(seed)
    vocabulary = [w.strip(".,;:()\"'").lower() for w in words()]
    vocabulary = [w for w in vocabulary if w.isalpha() and 3 <= len(w) <= 12]
    lines = ["dev@box:~/src/tool$ ls -l --color=never"]
    while len(lines) < rows:
        if pick.random() < 0.75:
            lines.append(f"-rw-r--r-- 1 dev dev {pick.randrange(100, 999999):>7} "
                         f"{pick.choice(['Jan', 'Mar', 'Jun', 'Oct'])} {pick.randrange(1, 29):>2} "
                         f"{pick.randrange(10, 24)}:{pick.randrange(10, 60)} "
                         f"{pick.choice(vocabulary)}_{pick.choice(vocabulary)}.{pick.choice(['c', 'h', 'txt', 'o'])}")
        else:
            lines.append(f"[{pick.randrange(1, 99):>2}%] Building CXX object "
                         f"{pick.choice(vocabulary)}/{pick.choice(vocabulary)}.cpp.o")
    return "\n".join(lines)


def literal(text):
    """Text for ImageMagick's caption: and label:, which read % and a backslash as escapes (its
    policy here refuses text from a file)."""
    return text.replace("\\", "\\\\").replace("%", "%%")


def clamp(value, low, high):
    return max(low, min(high, value))


class Picture:
    """One picture of the corpus: its category, name, label, sizes and how to draw it.

    `draw(width, height, folder)` returns the arguments of ImageMagick's convert that draw it
    at that size (without the output), with a montage before a MONTAGE argument; it may leave
    work files in `folder`."""

    def __init__(self, category, name, label, draw, sizes=SIZES):
        self.category, self.name, self.label, self.draw, self.sizes = category, name, label, draw, sizes


def text_page(font, seed, fill="black", background="white", sparse=False):
    def draw(width, height, folder):
        points = clamp(width // 55, 9, 28)
        margin = width // 12
        # About as many words as fill the page, at half a point a letter and six letters a word.
        count = 60 if sparse else int((width / (0.5 * points)) * (height / (1.3 * points)) / 6) + 60
        args = ["-background", background, "-fill", fill, "-font", font, "-pointsize", str(points)]
        if sparse:
            args += ["-pointsize", str(points * 2), "label:Minutes of the meeting\n", "-pointsize", str(points)]
        # One caption a paragraph: ImageMagick refuses a text of 2000 letters or more.
        for paragraph in paragraphs(seed, count):
            args += ["-size", f"{width - 2 * margin}x", f"caption:{literal(paragraph)}\n"]
        return ["(", *args, "-append", ")", "-gravity", "northwest", "-background", background,
                "-splice", f"{margin}x{margin}", "-extent", f"{width}x{height}"]
    return draw


def blank_page(width, height, folder):
    points = clamp(width // 55, 9, 28)
    return ["-size", f"{width}x{height}", "xc:white", "-font", "DejaVu-Serif", "-pointsize",
            str(points), "-gravity", "south", "-fill", "black", "-annotate", f"+0+{height // 20}", "- 3 -"]


def terminal(font, fill, background, seed):
    def draw(width, height, folder):
        points = clamp(width // 60, 8, 18)
        lines = terminal_text(seed, height // points + 2).split("\n")
        args = ["-background", background, "-fill", fill, "-font", font, "-pointsize", str(points)]
        args += [f"label:{literal(line)}" for line in lines]
        return ["(", *args, "-gravity", "west", "-append", ")", "-gravity", "northwest",
                "-extent", f"{width}x{height}"]
    return draw


def icon_files(folder, count, seed):
    found = sorted(f for f in glob.glob(f"{ICONS}/{folder}/*/*.png") if "symbolic" not in f)
    random.Random(seed).shuffle(found)
    return (found * (count // max(len(found), 1) + 1))[:count]


def icon_view(size, background, fill, seed):
    def draw(width, height, folder):
        cell_w, cell_h = size + 40, size + 34
        columns, rows = max(1, width // cell_w), height // cell_h + 1
        icons = icon_files(f"{size}x{size}", columns * rows, seed)
        return ["-background", background, "-fill", fill, "-font", "DejaVu-Sans", "-pointsize", "10",
                "-label", "%t", *icons, "-tile", f"{columns}x", "-geometry", f"{size}x{size}+20+8", "MONTAGE",
                "-gravity", "northwest", "-extent", f"{width}x{height}"]
    return draw


def pixel_art(scale, background, seed):
    def draw(width, height, folder):
        cell = 16 + 4
        columns, rows = width // (cell * scale) + 1, height // (cell * scale) + 1
        icons = icon_files("16x16", columns * rows, seed)
        return ["-background", background, *icons, "-tile", f"{columns}x",
                "-geometry", "16x16+2+2", "MONTAGE", "-filter", "point", "-scale", f"{scale * 100}%",
                "-gravity", "northwest", "-extent", f"{width}x{height}"]
    return draw


def chart(kind, seed):
    def draw(width, height, folder):
        script = [f"set terminal pngcairo size {width},{height} font 'DejaVu Sans,{clamp(width // 90, 7, 14)}'",
                  f"set output '{folder}/chart.png'", "set grid", "set key top right"]
        if kind == "lines":
            script += ["set title 'Load over a day'", "set xlabel 'hour'", "set ylabel 'jobs'",
                       "plot [0:24] 40+30*sin(x/3.8) w l lw 2 t 'cpu', 35+20*cos(x/2.1) w l lw 2 t 'io', "
                       "20+5*sin(x*1.7) w lp pt 7 t 'net'"]
        else:
            pick = random.Random(seed)
            data = os.path.join(folder, "points.dat")
            with open(data, "w", encoding="utf-8") as out:
                for i in range(400 if kind == "scatter" else 24):
                    x = pick.gauss(0, 1)
                    out.write(f"{i} {x:.4f} {0.6 * x + pick.gauss(0, 0.5):.4f} {pick.uniform(2, 30):.2f}\n")
            if kind == "scatter":
                script += ["set title 'Height against weight'", f"plot '{data}' u 2:3 w p pt 7 ps 0.8 t 'sample'"]
            else:
                script += ["set style fill solid 0.7", "set boxwidth 0.7", "set yrange [0:*]",
                           "set title 'Orders a month'", f"plot '{data}' u 1:4 w boxes t 'orders'"]
        subprocess.run(["gnuplot"], input="\n".join(script).encode(), check=True, capture_output=True)
        return [f"{folder}/chart.png"]
    return draw


def from_photo(name, *effect):
    def draw(width, height, folder):
        return [photo(name), *cover(width, height), *effect]
    return draw


def from_file(path, *effect, density=None):
    def draw(width, height, folder):
        return [*(["-density", str(density)] if density else []), path, *cover(width, height), *effect]
    return draw


def pattern(name, scale, tint=None):
    def draw(width, height, folder):
        args = [f"pattern:{name}", "-filter", "point", "-scale", f"{scale * 100}%",
                "+level-colors", "#203050,#e0d8b0", "-write", "mpr:tile", "+delete",
                "-size", f"{width}x{height}", "tile:mpr:tile"]
        if tint:
            args += ["(", "-size", f"{height}x{width}", f"gradient:{tint}", "-rotate", "90", ")",
                     "-compose", "multiply", "-composite"]
        return args
    return draw


def generated(*args):
    def draw(width, height, folder):
        return ["-size", f"{width}x{height}", *args]
    return draw


def pictures():
    """The corpus's pictures, in a fixed order."""
    mono, sans = "DejaVu-Sans-Mono", "Liberation-Sans"
    cases = [
        Picture("text pages", "serif paragraphs", "clear", text_page("DejaVu-Serif", 1)),
        Picture("text pages", "sans, dark theme", "clear", text_page(sans, 2, "#d8d8d8", "#202124")),
        Picture("text pages", "sparse A4 page", "clear", text_page("Liberation-Serif", 3, sparse=True),
                sizes=[A4_150_DPI, *SIZES[::2]]),
        Picture("text pages", "blank page, a number", "either", blank_page, sizes=[A4_150_DPI, *SIZES[1::2]]),
        Picture("terminal screens", "grey on black", "clear", terminal(mono, "#cccccc", "black", 4)),
        Picture("terminal screens", "green on navy", "clear", terminal("Liberation-Mono", "#7fdf7f", "#101830", 5)),
        Picture("icons", "48 px on white", "clear", icon_view(48, "white", "black", 6)),
        Picture("icons", "24 px on dark", "clear", icon_view(24, "#2d2d2d", "white", 7)),
        Picture("charts", "lines", "clear", chart("lines", 8)),
        Picture("charts", "scatter", "clear", chart("scatter", 9)),
        Picture("charts", "bars", "clear", chart("bars", 10)),
        Picture("dithers", "ordered 8x8", "clear", from_photo("EveningGlow", "-ordered-dither", "o8x8")),
        Picture("dithers", "16 colours", "clear", from_photo("FallenLeaf", "-dither", "FloydSteinberg", "-colors", "16")),
        Picture("dithers", "black and white", "clear",
                from_photo("Kite", "-colorspace", "gray", "-dither", "FloydSteinberg", "-colors", "2")),
        Picture("pixel art", "icons x4", "clear", pixel_art(4, "#6b8e23", 11)),
        Picture("pixel art", "icons x8", "clear", pixel_art(8, "#483d8b", 12)),
    ]
    for name, scale in [("bricks", 1), ("checkerboard", 1), ("hexagons", 3), ("octagons", 2), ("leftshingle", 1)]:
        cases.append(Picture("patterns", f"{name} x{scale}", "either", pattern(name, scale)))
    cases += [
        Picture("patterns", "bricks x2 under a gradient", "clear", pattern("bricks", 2, "white-#404040")),
        Picture("patterns", "hexagons under a gradient", "clear", pattern("hexagons", 1, "#ffd0d0-#2040a0")),
        Picture("patterns", "upright stripes x1", "unclear", pattern("vertical", 1)),
        Picture("patterns", "upright stripes x3", "unclear", pattern("vertical", 3)),
        Picture("noisy photographs", "grain", "clear",
                from_photo("BytheWater", "-seed", "13", "-attenuate", "1", "+noise", "Gaussian")),
        Picture("noisy photographs", "heavy grain", "clear",
                from_photo("OneStandsOut", "-seed", "14", "-attenuate", "3", "+noise", "Gaussian")),
        Picture("noisy photographs", "drowned", "either",
                from_photo("ColdRipple", "-seed", "15", "-attenuate", "12", "+noise", "Gaussian")),
        Picture("dark photographs", "a quarter bright", "clear", from_photo("Path", "-evaluate", "multiply", "0.25")),
        Picture("dark photographs", "near black", "either", from_photo("summer_1am", "-evaluate", "multiply", "0.06")),
        Picture("dark photographs", "near black, grain", "either",
                from_photo("EveningGlow", "-evaluate", "multiply", "0.06", "-seed", "16", "-attenuate", "0.5",
                           "+noise", "Gaussian")),
    ]
    for path in RENDERED:
        cases.append(Picture("wallpapers", path.split("/")[0], "clear", from_file(f"{WALLPAPERS}/{path}")))
    cases += [
        Picture("wallpapers", "gnome blobs", "clear", from_file(f"{GNOME}/blobs-l.svg", density=150)),
        Picture("wallpapers", "gnome truchet", "clear", from_file(f"{GNOME}/truchet-d.webp")),
        Picture("wallpapers", "blurred plasma", "clear", generated("-seed", "23", "plasma:fractal", "-blur", "0x10")),
        Picture("wallpapers", "radial gradient", "clear", generated("radial-gradient:#f0c040-#103060")),
        Picture("wallpapers", "sideways gradient", "clear",
                lambda w, h, folder: ["-size", f"{h}x{w}", "gradient:#ff8040-#4080ff", "-rotate", "90"]),
        Picture("wallpapers", "top to bottom gradient", "unclear", generated("gradient:#2060c0-#a0e0ff")),
        Picture("flat and noise", "desktop blue", "unclear", generated("xc:#3a6ea5")),
        Picture("flat and noise", "black", "unclear", generated("xc:black")),
        Picture("flat and noise", "noise alone", "unclear", generated("xc:gray50", "-seed", "17", "+noise", "Random")),
    ]
    return cases


# The pictures that the framebuffer dumps hold, in every sample format.
DUMPED = ["grey on black", "serif paragraphs", "48 px on white", "lines", "grain", "Kay", "desktop blue"]


def draw(picture, width, height, folder, output_args):
    """Writes the picture at width x height with ImageMagick, its output named by output_args
    (such as ["-depth", "8", "rgb:pic.cpi"]); True when it did."""
    args = picture.draw(width, height, folder)
    command = ["convert"]
    if "MONTAGE" in args:
        # An icon view is laid out by montage first, then cut by convert.
        at = args.index("MONTAGE")
        sheet = os.path.join(folder, "sheet.miff")
        if subprocess.run(["montage", *args[:at], sheet], capture_output=True).returncode != 0:
            return False
        args = [sheet, *args[at + 1:]]
    command += args + ["-alpha", "off", "-resize", f"{width}x{height}!", *output_args]
    return subprocess.run(command, capture_output=True).returncode == 0


def missing():
    """The packages whose files the corpus needs and that are not installed."""
    needs = {"fonts-liberation": "/usr/share/fonts/truetype/liberation", "gnuplot-nox": "/usr/bin/gnuplot",
             "plasma-workspace-wallpapers": f"{WALLPAPERS}/Path", "gnome-backgrounds": GNOME,
             "adwaita-icon-theme": ICONS, "fonts-dejavu-core": "/usr/share/fonts/truetype/dejavu"}
    return [package for package, path in needs.items() if not os.path.exists(path)]
