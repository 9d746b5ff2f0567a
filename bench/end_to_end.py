#!/usr/bin/env python3
"""Times each menu row of rgbconv as a whole process, through its dialogue, beside `cat`
copying the same bytes in the same run, and prints medians and the ratio to cat.

Every output is checked against the layout built here from the definitions before any
time is reported. Files go to tmpfs (/dev/shm) where there is one. With --imagemagick,
ImageMagick's `convert` does each row's conversion too, and its time is shown beside.

    bench/end_to_end.py build/release/rgbconv [--sizes 4096 8192] [--runs 9] [--imagemagick 3] [--formats 4096] [--idle 5]
        [--beside OTHER_BUILD/rgbconv]

With --idle, the same run then times each row again after that many idle seconds, in a
second table. With --beside, another build of rgbconv (the one before a change) is timed
in the same passes back to back, in turn with this one, and its median shown beside. The processor's name and how cat copies here (strace) head the tables.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the clone
import format_rows  # noqa: E402

ROWS = {
    # row: (input files, output files)
    1: (["pic.rgb"], ["pic.r", "pic.g", "pic.b"]),
    2: (["pic.rgb"], ["pic.cpi"]),
    3: (["pic.rgb"], ["pic.cli"]),
    4: (["pic.rgb"], ["pic.bmp"]),
    5: (["pic.r", "pic.g", "pic.b"], ["pic.rgb"]),
    6: (["pic.cpi"], ["pic.rgb"]),
    7: (["pic.cli"], ["pic.rgb"]),
    8: (["pic.bmp"], ["pic.rgb"]),
}


# How ImageMagick reads and writes each row's layouts: the plane files as its
# partition interlace (pic.R, pic.G, pic.B), the others as the interlace of rgb: that
# matches them, and BMP as the 54-byte kind.
IMAGEMAGICK_LAYOUTS = {
    "pic.rgb": ["-interlace", "plane", "rgb:{}.rgb"],
    "pic.r": ["-interlace", "partition", "rgb:{}.rgb"],
    "pic.cpi": ["-interlace", "none", "rgb:{}.cpi"],
    "pic.cli": ["-interlace", "line", "rgb:{}.cli"],
    "pic.bmp": ["bmp3:{}.bmp"],
}


def imagemagick_argv(row, width, height):
    inputs, outputs = ROWS[row]
    read = [part.format("pic") for part in IMAGEMAGICK_LAYOUTS[inputs[0]]]
    write = [part.format("im") for part in IMAGEMAGICK_LAYOUTS[outputs[0]]]
    return ["convert", "-size", f"{width}x{height}", "-depth", "8", *read, *write]


def layouts(planar, width, height):
    """Every layout of the planar image, built from the layouts' definitions."""
    plane = width * height
    red, green, blue = (planar[k * plane:(k + 1) * plane] for k in range(3))
    cpi = bytearray(3 * plane)
    cpi[0::3], cpi[1::3], cpi[2::3] = red, green, blue
    cli = bytearray(3 * plane)
    for r in range(height):
        for k, channel in enumerate((red, green, blue)):
            cli[(3 * r + k) * width:(3 * r + k + 1) * width] = channel[r * width:(r + 1) * width]
    stride = (3 * width + 3) // 4 * 4
    pixels = bytearray(stride * height)
    for i in range(height):  # file row i holds picture row height-1-i, as blue, green, red
        r = height - 1 - i
        row = bytearray(3 * width)
        row[0::3] = blue[r * width:(r + 1) * width]
        row[1::3] = green[r * width:(r + 1) * width]
        row[2::3] = red[r * width:(r + 1) * width]
        pixels[i * stride:i * stride + 3 * width] = row
    header = bytearray(54)
    header[0:2] = b"BM"
    header[2:6] = (54 + len(pixels)).to_bytes(4, "little")
    header[10:14] = (54).to_bytes(4, "little")
    header[14:18] = (40).to_bytes(4, "little")
    header[18:22] = width.to_bytes(4, "little")
    header[22:26] = height.to_bytes(4, "little")
    header[26:28] = (1).to_bytes(2, "little")
    header[28:30] = (24).to_bytes(2, "little")
    return {
        "pic.rgb": bytes(planar), "pic.r": red, "pic.g": green, "pic.b": blue,
        "pic.cpi": bytes(cpi), "pic.cli": bytes(cli), "pic.bmp": bytes(header + pixels),
    }


def run_child(argv, stdin_bytes, cwd, stdout):
    """Wall time of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=stdout)
    child.stdin.write(stdin_bytes)
    child.stdin.close()
    status = child.wait()
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv[0]} exited with {status}")
    return elapsed


def peak_memory_mib(argv, stdin_bytes, cwd):
    """Peak resident memory of one run, measured by GNU time, a small parent: a process
    forked from this large Python process would report Python's own peak."""
    if not os.path.exists("/usr/bin/time"):
        return float("nan")
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], cwd=cwd, input=stdin_bytes,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(result.stderr.split()[-1]) / 1024


def processor():
    """The processor's name and the number of processors, from /proc/cpuinfo."""
    try:
        with open("/proc/cpuinfo") as f:
            names = [line.split(":", 1)[1].strip() for line in f if line.startswith("model name")]
        return f"{names[0]}, {len(names)} processors" if names else "unknown"
    except OSError:
        return "unknown"


def how_cat_copies(work, inputs):
    """How cat copies the row's input into a new file, as here, as strace sees it."""
    trace, out = os.path.join(work, "cat.trace"), os.path.join(work, "cat.out")
    try:
        with open(out, "wb") as sink:
            subprocess.run(["strace", "-e", "trace=copy_file_range,read,write", "-o", trace, "cat", *inputs],
                           cwd=work, stdout=sink, stderr=subprocess.DEVNULL, check=False)
        with open(trace) as f:
            calls = f.read().splitlines()
    except OSError:
        return "(unknown: no strace)"
    finally:
        for name in (trace, out):
            if os.path.exists(name):
                os.remove(name)
    if any(line.startswith("copy_file_range(") and not line.split("=")[-1].strip().startswith("-1")
           for line in calls):
        return "copy_file_range (one copy, in the kernel)"
    return "read and write (two copies, through its buffer)"


def time_rows(args, binary, work, files, width, height, idle):
    """Passes over all rows in turn, so that a slow moment of the machine spreads over
    every row and over cat alike: {row: (rgbconv times, cat times)}."""
    times = {row: ([], [], []) for row in args.rows}
    runs = args.idle_runs if idle else args.runs
    for _ in range(runs):
        for row in args.rows:
            inputs, outputs = ROWS[row]
            # Memory the kernel has not handed out for a while can cost far more to touch
            # than memory just freed (a hypervisor may have taken it back), so each timed
            # pair follows an untimed run of the same row, or, to measure that cost, a wait.
            if idle:
                time.sleep(idle)
            else:
                run_child([binary], dialogue(row, width, height), work, subprocess.DEVNULL)
            with open(os.path.join(work, "cat.out"), "wb") as sink:
                cat_time = run_child(["cat", *inputs], b"", work, sink)
            os.remove(os.path.join(work, "cat.out"))
            for name in outputs:  # start from no output file, as cat does
                if os.path.exists(os.path.join(work, name)):
                    os.remove(os.path.join(work, name))
            our_time = run_child([binary], dialogue(row, width, height), work, subprocess.DEVNULL)
            for name in outputs:
                with open(os.path.join(work, name), "rb") as f:
                    if f.read() != files[name]:
                        sys.exit(f"row {row} at {width}x{height}: {name} is wrong")
            times[row][0].append(our_time)
            times[row][1].append(cat_time)
            if args.beside and not idle:
                run_child([args.beside], dialogue(row, width, height), work, subprocess.DEVNULL)
                for name in outputs:
                    os.remove(os.path.join(work, name))
                times[row][2].append(run_child([args.beside], dialogue(row, width, height), work, subprocess.DEVNULL))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("rgbconv")
    parser.add_argument("--sizes", type=int, nargs="+", default=[4096, 8192], help="square image sizes")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--rows", type=int, nargs="+", default=list(ROWS))
    parser.add_argument("--imagemagick", type=int, default=0, metavar="RUNS",
                        help="also time ImageMagick's convert on each row, this many times")
    parser.add_argument("--idle", type=float, default=0,
                        help="then, in the same run, this many seconds' wait before each timed pair instead "
                             "of an untimed warm-up run (the cost of memory first touched after the machine "
                             "was idle), in a table of its own")
    parser.add_argument("--idle-runs", type=int, default=5, help="passes after an idle wait")
    parser.add_argument("--beside", metavar="RGBCONV",
                        help="another build of rgbconv, timed back to back in the same passes, its median shown")
    parser.add_argument("--formats", type=int, nargs="*", metavar="SIZE",
                        help="also time each sample format read to rgb24 and written from it at these sizes "
                             "(4096 where none is given), beside cat and ImageMagick")
    args = parser.parse_args()
    binary = os.path.realpath(args.rgbconv)
    if args.beside:
        args.beside = os.path.realpath(args.beside)
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None

    magick = args.imagemagick > 0
    tables = {0: [], args.idle: []} if args.idle else {0: []}
    cat_copies = "unknown"
    for size in args.sizes:
        width = height = size
        with tempfile.TemporaryDirectory(dir=base) as work:
            files = layouts(os.urandom(3 * width * height), width, height)
            for name, content in files.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(content)
            for channel in "RGB":  # the plane files as ImageMagick names them
                os.symlink(f"pic.{channel.lower()}", os.path.join(work, f"pic.{channel}"))
            cat_copies = how_cat_copies(work, ROWS[1][0])
            for idle, lines in tables.items():
                times = time_rows(args, binary, work, files, width, height, idle)
                for row in args.rows:
                    peak = peak_memory_mib([binary], dialogue(row, width, height), work)
                    mine, cats = statistics.median(times[row][0]), statistics.median(times[row][1])
                    mine_best, cats_best = min(times[row][0]), min(times[row][1])
                    line = (f"| {size}x{size} | {row} | {mine * 1000:.1f} ({mine_best * 1000:.1f}) "
                            f"| {cats * 1000:.1f} ({cats_best * 1000:.1f}) "
                            f"| {mine / cats:.2f} ({mine_best / cats_best:.2f}) | {peak:.1f} |")
                    if args.beside and not idle:
                        theirs = statistics.median(times[row][2])
                        line += f" {theirs * 1000:.1f} ({min(times[row][2]) * 1000:.1f}) | {mine / theirs:.3f} |"
                    if magick and not idle:
                        theirs = statistics.median(
                            run_child(imagemagick_argv(row, width, height), b"", work, subprocess.DEVNULL)
                            for _ in range(args.imagemagick))
                        line += f" {theirs * 1000:.0f} | {theirs / mine:.0f} |"
                    lines.append(line)
                    print(line, file=sys.stderr, flush=True)  # progress, as each row is done

    print(f"processor: {processor()}; cat copies with {cat_copies}")
    for idle, lines in tables.items():
        with_magick = magick and not idle
        beside = bool(args.beside) and not idle
        print()
        print(f"after {idle:g} idle seconds before each pair, {args.idle_runs} passes:" if idle
              else f"back to back, {args.runs} passes:")
        print("| size | row | rgbconv ms median (best) | cat ms median (best) | ratio of medians (of bests) "
              "| peak RSS MiB |" + (" other build ms median (best) | this / other |" if beside else "")
              + (" ImageMagick ms median | ImageMagick / rgbconv |" if with_magick else ""))
        print("| --- | --- | --- | --- | --- | --- |" + (" --- | --- |" if beside else "")
              + (" --- | --- |" if with_magick else ""))
        for line in lines:
            print(line)
    for size in [] if args.formats is None else args.formats or [4096]:
        with tempfile.TemporaryDirectory(dir=base) as work:
            results = format_rows.rows(binary, work, size, args.runs, args.imagemagick)
        print()
        print(f"the sample formats, pixel interleave, back to back, {args.runs} passes; cat copies the larger file:")
        print(format_rows.table(results, size))


def dialogue(row, width, height):
    return f"{row} pic {width} {height} 0\n".encode()


if __name__ == "__main__":
    main()
