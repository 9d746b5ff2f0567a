"""The pictures of the guess benchmark's third corpus, held out: drawn at run time at a given
size from Debian packages that neither other corpus uses, or by ImageMagick from a fixed seed:

    fonts-freefont-ttf, fonts-cantarell   text pages
    fonts-hack, fonts-inconsolata         terminal screens
    gnome-icon-theme, tango-icon-theme    icon views
    plotutils, graphviz                   charts and diagrams
    frozen-bubble-data, pingus-data       pixel art (sprites)
    gimp-data                             tiled patterns (its .pat files) and the words of the text (its tips)
    lomiri-wallpapers-20.04               photographs (dithered, noisy, dark) and rendered wallpapers
    ukui-wallpapers, sway-backgrounds     rendered wallpapers
    desktop-base                          rendered wallpapers (its themes' boot screens)

Each picture is labelled before anything is guessed, by the second corpus's rule
(guess_pictures.LABEL_RULE).
"""

import glob
import html
import os
import random
import re
import subprocess

import guess_pictures
from guess_pictures import clamp, cover, literal

SIZES = [(240, 320), (480, 272), (800, 480), (480, 854), (1280, 720), (1280, 800), (1440, 900),
         (1920, 1080), (600, 1024), (1005, 701), (555, 999), (1279, 719)]
A4_200_DPI = (1654, 2339)

BACKGROUNDS = "/usr/share/backgrounds"
THEMES = "/usr/share/desktop-base"
TIPS = "/usr/share/gimp/2.0/tips/gimp-tips.xml"
PATTERNS = "/usr/share/gimp/2.0/patterns"
BUBBLES = "/usr/share/games/frozen-bubble/gfx/balls"
PINGUS = "/usr/share/games/pingus/data/images/pingus/player0"
GNOME_ICONS, TANGO_ICONS = "/usr/share/icons/gnome", "/usr/share/icons/Tango"
PHOTOS = {"bark": "Kleiber_by_Lukas_Baubkus.jpg", "sea": "Infinite-Sea_by_Aury88.jpg"}


class Picture(guess_pictures.Picture):
    """A picture of this corpus, drawn at its sizes unless told others."""

    def __init__(self, category, name, label, draw, sizes=SIZES):
        super().__init__(category, name, label, draw, sizes)


def words():
    """The English tips of the GIMP, tags left out."""
    with open(TIPS, encoding="utf-8") as xml:
        tips = re.findall(r"<thetip>(.*?)</thetip>", xml.read(), re.S)
    return html.unescape(" ".join(re.sub(r"<[^>]+>", "", tip) for tip in tips)).split()


def paragraphs(seed, count):
    """Paragraphs of the tips' words from a fixed place, `count` words in all, from the start
    again at the end."""
    every = words()
    start = random.Random(seed).randrange(len(every))
    chosen = [every[(start + i) % len(every)] for i in range(count)]
    return [" ".join(chosen[i:i + 45]) for i in range(0, len(chosen), 45)]


def session(seed, rows):
    """A terminal: a system log followed, then a process table, from a fixed seed."""
    pick = random.Random(seed)
    vocabulary = [w.strip(".,;:()\"'").lower() for w in words()]
    vocabulary = [w for w in vocabulary if w.isalpha() and 4 <= len(w) <= 10]
    lines = ["admin@host:/var/log$ journalctl -f -n 40"]
    clock = pick.randrange(3600, 80000)
    while len(lines) < rows:
        clock += pick.randrange(0, 40)
        stamp = f"Dec 03 {clock // 3600:02}:{clock // 60 % 60:02}:{clock % 60:02}"
        if pick.random() < 0.6:
            lines.append(f"{stamp} host {pick.choice(vocabulary)}d[{pick.randrange(200, 32000)}]: "
                         f"{pick.choice(vocabulary)} {pick.choice(vocabulary)} {pick.choice(['done', 'failed', 'ok'])}")
        else:
            lines.append(f"{pick.randrange(1, 40000):>6} {pick.choice(['root', 'www', 'admin']):<6} "
                         f"{pick.uniform(0, 99):5.1f} {pick.uniform(0, 30):5.1f} {pick.randrange(1000, 999999):>8} "
                         f"{pick.choice(['S', 'R', 'D'])} /usr/sbin/{pick.choice(vocabulary)}")
    return lines


def text_page(font, seed, fill="black", background="white", sparse=False):
    def draw(width, height, folder):
        points = clamp(width // 60, 8, 26)
        margin = width // 10
        count = 40 if sparse else int((width / (0.5 * points)) * (height / (1.3 * points)) / 6) + 45
        args = ["-background", background, "-fill", fill, "-font", font, "-pointsize", str(points)]
        if sparse:
            args += ["-pointsize", str(points * 3 // 2), "label:Release notes\n", "-pointsize", str(points)]
        for paragraph in paragraphs(seed, count):
            args += ["-size", f"{width - 2 * margin}x", f"caption:{literal(paragraph)}\n"]
        return ["(", *args, "-append", ")", "-gravity", "northwest", "-background", background,
                "-splice", f"{margin}x{margin // 2}", "-extent", f"{width}x{height}"]
    return draw


def title_page(width, height, folder):
    """A page with one short heading a third of the way down: a nearly blank page."""
    points = clamp(width // 40, 10, 36)
    return ["-size", f"{width}x{height}", "xc:#fbfaf5", "-font", "FreeSerif-Bold", "-pointsize", str(points),
            "-gravity", "north", "-fill", "#222222", "-annotate", f"+0+{height // 3}", "Appendix B"]


def terminal(font, fill, background, seed):
    def draw(width, height, folder):
        points = clamp(width // 70, 8, 16)
        args = ["-background", background, "-fill", fill, "-font", font, "-pointsize", str(points)]
        args += [f"label:{literal(line)}" for line in session(seed, height // points + 2)]
        return ["(", *args, "-gravity", "west", "-append", ")", "-gravity", "northwest",
                "-extent", f"{width}x{height}"]
    return draw


def icon_files(theme, size, count, seed):
    found = sorted(glob.glob(f"{theme}/{size}x{size}/*/*.png"))
    random.Random(seed).shuffle(found)
    return (found * (count // max(len(found), 1) + 1))[:count]


def icon_view(theme, size, background, fill, seed):
    def draw(width, height, folder):
        cell_w, cell_h = size + 56, size + 30
        columns, rows = max(1, width // cell_w), height // cell_h + 1
        icons = icon_files(theme, size, columns * rows, seed)
        return ["-background", background, "-fill", fill, "-font", "Cantarell-Regular", "-pointsize", "9",
                "-label", "%t", *icons, "-tile", f"{columns}x", "-geometry", f"{size}x{size}+28+6", "MONTAGE",
                "-gravity", "northwest", "-extent", f"{width}x{height}"]
    return draw


def icon_list(width, height, folder):
    """A file manager's list view: a row a file, its 22-pixel icon and its name, size and date."""
    pick, names = random.Random(31), [w.strip(".,;:()\"'").lower() for w in words()]
    names = [w for w in names if w.isalpha() and len(w) > 3]
    rows = height // 28 + 1
    args = ["-size", f"{width}x{height}", "xc:white", "-font", "FreeSans", "-pointsize", "13", "-fill", "#202020"]
    for row, icon in enumerate(icon_files(TANGO_ICONS, 22, rows, 31)):
        y = row * 28 + 3
        name = f"{pick.choice(names)}_{pick.choice(names)}.{pick.choice(['odt', 'png', 'txt'])}"
        date = f"2024-{pick.randrange(1, 13):02}-{pick.randrange(1, 29):02}"
        args += [icon, "-geometry", f"+8+{y}", "-composite", "-annotate", f"+40+{y + 16}", name,
                 "-annotate", f"+{max(200, width * 3 // 5)}+{y + 16}", f"{pick.randrange(1, 999)} kB",
                 "-annotate", f"+{max(280, width * 4 // 5)}+{y + 16}", date]
    return args


def bubbles(width, height, folder):
    """A bubble board: rows of 16-pixel bubbles, every other row shifted by half a bubble, x3."""
    scale, pick = 3, random.Random(32)
    found = sorted(glob.glob(f"{BUBBLES}/bubble-[0-9]-mini.png"))
    columns, rows = width // (16 * scale) + 2, height // (16 * scale) + 1
    args = ["-size", f"{columns * 16 + 8}x{rows * 16}", "xc:#102040"]
    for row in range(rows):
        for column in range(columns):
            if pick.random() < 0.85:
                args += [pick.choice(found), "-geometry", f"+{column * 16 + 8 * (row % 2)}+{row * 16}", "-composite"]
    return [*args, "-filter", "point", "-scale", f"{scale * 100}%", "-gravity", "northwest",
            "-extent", f"{width}x{height}"]


def sprites(scale, background):
    def draw(width, height, folder):
        sheets = sorted(glob.glob(f"{PINGUS}/*.png"))
        return ["-background", background, *sheets, "-tile", "3x", "-geometry", "+4+4", "MONTAGE",
                "-filter", "point", "-scale", f"{scale * 100}%", "-write", "mpr:sheet", "+delete",
                "-size", f"{width}x{height}", "tile:mpr:sheet"]
    return draw


def plot(kind, seed):
    def draw(width, height, folder):
        pick = random.Random(seed)
        data = os.path.join(folder, "plot.dat")
        with open(data, "w", encoding="utf-8") as out:
            if kind == "lines":
                level = 50.0
                for day in range(120):
                    level += pick.gauss(0, 3)
                    out.write(f"{day} {level:.2f}\n")
            else:
                for _ in range(300):
                    x = pick.uniform(0, 10)
                    out.write(f"{x:.3f} {x * x / 10 + pick.gauss(0, 1.2):.3f}\n")
        # The lines drawn at three times the size and scaled down, so that they are smooth; the
        # scatter at its size, its marks aliased.
        scale = 3 if kind == "lines" else 1
        picture = os.path.join(folder, "plot.png")
        command = ["graph", "-T", "png", "--bitmap-size", f"{width * scale}x{height * scale}", "-X",
                   "day" if kind == "lines" else "dose", "-Y", "price" if kind == "lines" else "effect", "-g", "2"]
        if kind == "lines":
            command += ["-C", "-W", "0.004", "--title-font-size", "0.05"]
        else:
            command += ["-m", "0", "-S", "4", "0.02"]
        with open(picture, "wb") as out:
            subprocess.run([*command, data], stdout=out, check=True)
        return [picture, "-background", "white", "-flatten", *cover(width, height)]
    return draw


def diagram(records):
    def draw(width, height, folder):
        if records:
            body = ["rankdir=LR; node [shape=record, fontname=FreeSans];",
                    *(f't{k} [label="{{table_{k}|id: int\\l|name: text\\l|owner: t{(k + 3) % 9}\\l}}"];'
                      for k in range(9)),
                    *(f"t{k} -> t{k + 3 + (k * 2) % 3 - k % 3};" for k in range(6))]
        else:
            body = ["rankdir=LR; node [shape=box, style=filled, fillcolor=\"#dde8ff\", fontname=FreeSans];",
                    *(f"s{k} -> s{j};" for k in range(14) for j in (k + 1, (k * 5 + 3) % 15) if j != k)]
        source = "digraph g { bgcolor=white; " + " ".join(body) + " }"
        picture = os.path.join(folder, "diagram.png")
        subprocess.run(["dot", "-Tpng", f"-Gsize={width / 96:.2f},{height / 96:.2f}!", "-Gratio=fill", "-Gdpi=96",
                        "-o", picture], input=source.encode(), check=True, capture_output=True)
        return [picture, "-background", "white", "-flatten", *cover(width, height)]
    return draw


def photo(name, *effect):
    def draw(width, height, folder):
        return ["-define", "jpeg:size=3000x3000", f"{BACKGROUNDS}/{PHOTOS[name]}", *cover(width, height), *effect]
    return draw


def from_file(path, *effect):
    def draw(width, height, folder):
        return [path, "-background", "white", "-flatten",
                *cover(width, height), *effect]
    return draw


def gimp_pattern(name, folder):
    """A GIMP .pat pattern (a header, then rows of 1 to 4 bytes a pixel) written as a PPM in the
    folder; its path."""
    with open(glob.glob(f"{PATTERNS}/*/{name}.pat")[0], "rb") as pat:
        data = pat.read()
    header, _, width, height, depth = (int.from_bytes(data[i:i + 4], "big") for i in range(0, 20, 4))
    pixels = data[header:header + width * height * depth]
    rgb = bytearray(3 * width * height)
    for k in range(3):
        rgb[k::3] = pixels[(k if depth >= 3 else 0)::depth]
    path = os.path.join(folder, f"{name}.ppm")
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height) + bytes(rgb))
    return path


def tiled(name, tint=None):
    def draw(width, height, folder):
        args = [gimp_pattern(name, folder), "-write", "mpr:tile", "+delete",
                "-size", f"{width}x{height}", "tile:mpr:tile"]
        if tint:
            args += ["(", "-size", f"{width}x{height}", "-define", "gradient:angle=135", f"gradient:{tint}", ")",
                     "-compose", "multiply", "-composite"]
        return args
    return draw


def generated(*args):
    def draw(width, height, folder):
        return ["-size", f"{width}x{height}", *args]
    return draw


def pictures():
    """The corpus's pictures, in a fixed order."""
    themes = ["emerald", "futureprototype", "joy", "lines", "moonlight", "softwaves", "spacefun"]
    cases = [
        Picture("text pages", "FreeSerif paragraphs", "clear", text_page("FreeSerif", 41)),
        Picture("text pages", "Cantarell on grey", "clear", text_page("Cantarell-Regular", 42, "#1a1a1a", "#e8e8e8")),
        Picture("text pages", "FreeSans, light on blue", "clear", text_page("FreeSans", 43, "#e0e8ff", "#1b2b4b")),
        Picture("text pages", "sparse A4 page", "clear", text_page("FreeSans", 44, sparse=True),
                sizes=[A4_200_DPI, *SIZES[::2]]),
        Picture("text pages", "title alone", "either", title_page, sizes=[A4_200_DPI, *SIZES[1::2]]),
        Picture("terminal screens", "Hack, amber on black", "clear", terminal("Hack-Regular", "#ffb000", "black", 45)),
        Picture("terminal screens", "Inconsolata, black on white", "clear",
                terminal("Inconsolata", "black", "white", 46)),
        Picture("terminal screens", "FreeMono on solarized", "clear", terminal("FreeMono", "#839496", "#002b36", 47)),
        Picture("icons", "gnome 48 px on light grey", "clear", icon_view(GNOME_ICONS, 48, "#f0f0f0", "black", 48)),
        Picture("icons", "tango 32 px on dark", "clear", icon_view(TANGO_ICONS, 32, "#303030", "white", 49)),
        Picture("icons", "list view, tango 22 px", "clear", icon_list),
        Picture("charts", "plotutils lines", "clear", plot("lines", 50)),
        Picture("charts", "plotutils scatter", "clear", plot("scatter", 51)),
        Picture("charts", "graphviz flow", "clear", diagram(False)),
        Picture("charts", "graphviz tables", "clear", diagram(True)),
        Picture("dithers", "halftone", "clear", photo("bark", "-ordered-dither", "h6x6a")),
        Picture("dithers", "8 colours, Riemersma", "clear", photo("sea", "-dither", "Riemersma", "-colors", "8")),
        Picture("dithers", "black and white, ordered 4x4", "clear",
                photo("bark", "-colorspace", "gray", "-ordered-dither", "o4x4")),
        Picture("pixel art", "bubbles x3", "clear", bubbles),
        Picture("pixel art", "sprite sheets x2", "clear", sprites(2, "#5c94fc")),
        Picture("pixel art", "sprite sheets x5", "clear", sprites(5, "#000000")),
    ]
    for name in ("brick", "leopard", "parque3", "warning", "stone33"):
        cases.append(Picture("patterns", f"gimp {name}", "either", tiled(name)))
    cases += [
        Picture("patterns", "gimp wood1 under a gradient", "clear", tiled("wood1", "white-#303030")),
        Picture("patterns", "gimp sm_squares under a gradient", "clear", tiled("sm_squares", "#ffe0a0-#203080")),
        Picture("patterns", "upright stripes, period 7", "unclear",
                lambda w, h, folder: ["-size", "1x7", "gradient:#c03020-#f0f0d0", "-rotate", "90", "-write", "mpr:s",
                                      "+delete", "-size", f"{w}x{h}", "tile:mpr:s"]),
        Picture("noisy photographs", "grain", "clear",
                photo("bark", "-seed", "52", "-attenuate", "0.6", "+noise", "Poisson")),
        Picture("noisy photographs", "heavy grain", "clear",
                photo("sea", "-seed", "53", "-attenuate", "2.5", "+noise", "Laplacian")),
        Picture("noisy photographs", "drowned", "either",
                photo("bark", "-seed", "54", "-attenuate", "14", "+noise", "Gaussian")),
        Picture("dark photographs", "a fifth bright", "clear", photo("sea", "-evaluate", "multiply", "0.2")),
        Picture("dark photographs", "near black", "either", photo("bark", "-evaluate", "multiply", "0.05")),
        Picture("dark photographs", "near black, grain", "either",
                photo("sea", "-evaluate", "multiply", "0.05", "-seed", "55", "-attenuate", "0.6", "+noise",
                      "Gaussian")),
    ]
    for name in ("2004default.jpg", "rhythm.jpg", "the-mouse.jpg", "city.png", "desert.png", "fluent-color.png"):
        cases.append(Picture("wallpapers", f"ukui {name.split('.')[0]}", "clear", from_file(f"{BACKGROUNDS}/{name}")))
    cases += [
        Picture("wallpapers", "lomiri Fossa", "clear", from_file(f"{BACKGROUNDS}/Fossa_by_Jasper_Roks.jpg")),
        Picture("wallpapers", "lomiri Painting-Colors", "clear",
                from_file(f"{BACKGROUNDS}/Painting-Colors_by__herobrine7gamer.jpg")),
        Picture("wallpapers", "sway blue", "clear", from_file(f"{BACKGROUNDS}/sway/Sway_Wallpaper_Blue_1920x1080.png")),
    ]
    for theme in themes:
        cases.append(Picture("wallpapers", f"debian {theme}", "clear",
                             from_file(f"{THEMES}/{theme}-theme/grub/grub-16x9.png")))
    cases += [
        Picture("wallpapers", "diagonal gradient", "clear",
                generated("-define", "gradient:angle=45", "gradient:#301050-#f09030")),
        Picture("wallpapers", "bottom to top gradient", "unclear", generated("gradient:#e0e0e0-#404850", "-flip")),
        Picture("flat and noise", "white", "unclear", generated("xc:white")),
        Picture("flat and noise", "mid grey", "unclear", generated("xc:#7f7f7f")),
        Picture("flat and noise", "coloured noise", "unclear",
                generated("xc:#205080", "-seed", "56", "-attenuate", "0.8", "+noise", "Gaussian")),
    ]
    return cases


# The pictures that the framebuffer dumps hold.
DUMPED = ["Hack, amber on black", "FreeSerif paragraphs", "gnome 48 px on light grey", "plotutils lines",
          "grain", "ukui rhythm", "debian joy", "sprite sheets x2", "white"]


def missing():
    """The packages whose files the corpus needs and that are not installed."""
    needs = {"fonts-freefont-ttf": "/usr/share/fonts/truetype/freefont",
             "fonts-cantarell": "/usr/share/fonts/opentype/cantarell", "fonts-hack": "/usr/share/fonts/truetype/hack",
             "fonts-inconsolata": "/usr/share/fonts/truetype/inconsolata",
             "gnome-icon-theme": f"{GNOME_ICONS}/48x48", "tango-icon-theme": f"{TANGO_ICONS}/32x32",
             "plotutils": "/usr/bin/graph", "graphviz": "/usr/bin/dot", "frozen-bubble-data": BUBBLES,
             "pingus-data": PINGUS, "gimp-data": TIPS, "lomiri-wallpapers-20.04": f"{BACKGROUNDS}/{PHOTOS['bark']}",
             "ukui-wallpapers": f"{BACKGROUNDS}/rhythm.jpg", "sway-backgrounds": f"{BACKGROUNDS}/sway",
             "desktop-base": f"{THEMES}/joy-theme/grub"}
    return [package for package, path in needs.items() if not os.path.exists(path)]
