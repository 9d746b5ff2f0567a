#!/usr/bin/env python3
"""How the size guess does on pictures that are not photographs, by category.

Draws each picture with ImageMagick at run time (text and aliased text, a sparse page,
icon grids, scatter plots, ordered and Floyd-Steinberg dithers, dark noisy photographs
from mate-backgrounds, wallpapers, two flat colours, tiles of ImageMagick's patterns,
strips, photographs, pictures under 1000 pixels), writes it in each raw layout and
counts, by category: the true size and layout first (top1), among the first three sizes
(top3), "cannot tell", -s auto converting, and the faults: a wrong answer called clear,
a wrong picture written by -s auto, a rename advised to a file of its own layout, --guess
and -s auto disagreeing, a warning on a conversion at the true size.

    bench/guess_categories.py build/release/rgbconv [CATEGORY...] [--misses]
"""
import os, shutil, subprocess, sys, collections, tempfile
args = [a for a in sys.argv[1:] if a != "--misses"]
rg = os.path.abspath(args[0]); only = args[1:]
D = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None); os.chdir(D)
PH = sorted(__import__('glob').glob("/usr/share/backgrounds/mate/nature/*.jpg"))
LOREM = ("The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. " * 12)
def text(w,h,pt,aa=True, font="DejaVu-Sans"):
    return ["-size", f"{w}x{h}", "-background", "white", "-fill", "black", "-font", font, "-pointsize", str(pt)] + ([] if aa else ["+antialias"]) + [f"caption:{LOREM}"]
def sparse(w,h):
    return ["-size", f"{w}x{h}", "xc:white", "-font", "DejaVu-Serif", "-pointsize", "22", "-fill", "black",
            "-draw", "text 120,200 'Chapter One'", "-pointsize", "14", "-draw", "text 120,260 'It was a bright cold day in April, and the clocks were striking thirteen.'",
            "-draw", f"text 120,{h-150} 'page 1'"]
def icons(w,h):
    return ["-size", f"{w}x{h}", "xc:white", "(", "rose:", "-resize", "48x48!", ")", "-write", "mpr:i", "+delete",
            "-size", f"{w}x{h}", "tile:mpr:i", "(", "-size", f"{w}x{h}", "pattern:gray50", ")", "-delete", "1", "-compose", "over", "-composite"]
def icongrid(w,h):
    draws=[]
    for y in range(20,h-60,90):
        for x in range(20,w-60,90):
            draws += ["(", ["rose:","logo:","wizard:","netscape:"][(x//90+y//90)%4], "-resize", "48x48!", ")", "-geometry", f"+{x}+{y}", "-composite"]
    return ["-size", f"{w}x{h}", "xc:white"] + draws
def scatter(w,h,seed):
    import random; random.seed(seed); d=[]
    for i in range(300):
        x=random.randint(60,w-20); y=random.randint(20,h-60); d.append(f"circle {x},{y} {x+2},{y}")
    return ["-size", f"{w}x{h}", "xc:white", "-fill", "none", "-stroke", "black", "-draw", f"line 50,10 50,{h-50}", "-draw", f"line 50,{h-50} {w-10},{h-50}", "-stroke", "none", "-fill", "blue", "-draw", " ".join(d)]
def photo(i): return [PH[i % len(PH)]]
def fit(w,h): return ["-resize", f"{w}x{h}^", "-gravity", "center", "-extent", f"{w}x{h}"]
def cases():
    C = []
    for w,h in [(800,600),(1024,768),(640,480)]:
        C.append(("text", text(w,h,14), w,h))
        C.append(("aliased_text", text(w,h,13,False), w,h))
    C.append(("text", text(1240,1754,16), 1240,1754))
    C.append(("sparse_page", sparse(1240,1754), 1240,1754))
    C.append(("sparse_page", sparse(827,1169), 827,1169))
    for w,h in [(800,600),(1280,720)]:
        C.append(("icons", icongrid(w,h), w,h))
        C.append(("scatter", scatter(w,h,w), w,h))
    for w,h in [(720,540),(800,600),(1023,677)]:
        C.append(("ordered_dither", ["-size", f"{w}x{h}", "gradient:red-blue", "-ordered-dither", "o8x8"], w,h))
        C.append(("ordered_dither", photo(w)+fit(w,h)+["-ordered-dither", "o4x4,3"], w,h))
        C.append(("fs_dither", photo(w+1)+fit(w,h)+["-dither", "FloydSteinberg", "-colors", "16"], w,h))
    for w,h in [(800,600),(1024,768),(640,480)]:
        C.append(("dark_noisy", photo(w+2)+fit(w,h)+["-evaluate", "multiply", "0.12", "-attenuate", "0.6", "+noise", "Gaussian"], w,h))
        C.append(("wallpaper", ["-size", f"{w}x{h}", "radial-gradient:#336699-#001122"], w,h))
        C.append(("wallpaper", ["-size", f"{w}x{h}", "gradient:#204060-#a0c0e0", "-blur", "0x4"], w,h))
        C.append(("wallpaper", ["-size", f"{w}x{h}", "-seed", str(w), "plasma:", "-blur", "0x12"], w,h))
        C.append(("two_colour", ["-size", f"{w}x{h}", "xc:navy", "-fill", "orange", "-draw", f"polygon 0,0 {w*2//3},0 {w//3},{h}, 0,{h}"], w,h))
        C.append(("two_colour", ["-size", f"{w}x{h}", "xc:white", "-fill", "black", "-draw", f"rectangle 0,{h//2} {w},{h}"], w,h))
    for pat in ["bricks","checkerboard","hexagons","crosshatch","hs_diagcross","left30","circles"]:
        for w,h in [(800,600),(640,480)]:
            C.append(("tile", ["-size", f"{w}x{h}", f"tile:pattern:{pat}"], w,h))
    C.append(("tile", ["-size", "800x600", "tile:rose:"], 800,600))
    for w,h in [(4000,3),(3,4000),(2000,5),(1920,8)]:
        C.append(("strip", photo(w)+fit(w,h), w,h))
    for w,h in [(640,480),(1023,677),(1366,768)]:
        C.append(("photo", photo(w+h)+fit(w,h), w,h))
    for w,h in [(20,20),(31,17),(25,30)]:
        C.append(("tiny", photo(w)+fit(w,h), w,h))
    return C
def run(a): return subprocess.run(a, capture_output=True)
stats = collections.defaultdict(collections.Counter); bad=[]
for cat,src,w,h in cases():
    if only and cat not in only: continue
    if run(["convert", *src, "-alpha", "off", "-depth", "8", "rgb:p.cpi"]).returncode: print("fail", cat, src[:3]); continue
    if os.path.getsize("p.cpi") != 3*w*h: print("size?", cat, w, h); continue
    for lay in ["rgb","cli"]: run([rg, "-s", f"{w}x{h}", "p.cpi", f"p.{lay}"])
    run([rg, "-s", f"{w}x{h}", "p.cpi", "truth.bmp"]); truth=open("truth.bmp","rb").read()
    for lay in ["cpi","rgb","cli"]:
        s=stats[cat]; s["n"]+=1
        os.link(f"p.{lay}", "p.raw")
        out = run([rg, "--guess", "p.raw"]).stdout.decode().splitlines()
        outn = run([rg, "--guess", f"p.{lay}"]); named = outn.stdout.decode().splitlines()
        os.remove("p.raw")
        toks=[l.split() for l in out]; sizes=[]
        for t in toks:
            if t[0] not in sizes: sizes.append(t[0])
        top = toks[0][:2] if toks else ["",""]
        ok1 = top == [f"{w}x{h}", lay]; s["top1"] += ok1; s["top3"] += f"{w}x{h}" in sizes[:3]
        ct = "cannot tell" in (out[0] if out else ""); s["cannot"] += ct
        clear = "clearly" in (out[0] if out else "") and "not clearly" not in out[0]
        if clear and not ok1: s["CLEAR_WRONG"] += 1; bad.append(f"{cat} {w}x{h} {lay}: clearly {top}")
        if not ok1: bad.append(f"{cat} {w}x{h} {lay}: {out[:2]}")
        if b"rename" in outn.stderr: s["FALSE_RENAME"] += 1; bad.append(f"{cat} {w}x{h} {lay}: {outn.stderr.decode().strip()}")
        nclear = bool(named) and "clearly" in named[0] and "not clearly" not in named[0]
        wr = run([rg, "-s", f"{w}x{h}", f"p.{lay}", "w.bmp"]).stderr.decode()
        if wr: s["FALSE_WARN"] += 1; bad.append(f"{cat} {w}x{h} {lay}: warning {wr.strip()}")
        if os.path.exists("a.bmp"): os.remove("a.bmp")
        a = run([rg, "-s", "auto", f"p.{lay}", "a.bmp"])
        if a.returncode == 0:
            s["auto"] += 1
            if open("a.bmp","rb").read() != truth: s["AUTO_WRONG"] += 1; bad.append(f"{cat} {w}x{h} {lay}: auto wrong")
        if (a.returncode == 0) != nclear: s["DISAGREE"] += 1; bad.append(f"{cat} {w}x{h} {lay}: disagree guess={named[:1]} auto={a.stderr.decode().strip()[:120]}")
tot=collections.Counter()
for cat,s in stats.items():
    tot.update(s); print(f"{cat:15} n={s['n']:3} top1={s['top1']:3} top3={s['top3']:3} cannot={s['cannot']:3} auto={s['auto']:3} clearwrong={s['CLEAR_WRONG']} autowrong={s['AUTO_WRONG']} rename={s['FALSE_RENAME']} disagree={s['DISAGREE']} warn={s['FALSE_WARN']}")
s=tot; print(f"{'ALL':15} n={s['n']:3} top1={s['top1']:3} top3={s['top3']:3} cannot={s['cannot']:3} auto={s['auto']:3} clearwrong={s['CLEAR_WRONG']} autowrong={s['AUTO_WRONG']} rename={s['FALSE_RENAME']} disagree={s['DISAGREE']} warn={s['FALSE_WARN']}")
if "--misses" in sys.argv:
    print("\nmisses:", *bad, sep="\n  ")
shutil.rmtree(D)
