#!/usr/bin/env python3
"""Checks a benchmark run against the library's speed and memory goals.

Every goal is a ratio of pvimage's median time to a peer's median time from
the same run (or, for memory, the peak bytes beyond the output buffer). One
Markdown row per goal: the limit, the ratio for each input and whether every
input meets it. Beside each ratio, in brackets, the larger coefficient of
variation of the two timings compared, so that a ratio within that spread of
its limit can be read as such.

Usage: bench/goals.py build/bench/results.json
"""
import json
import re
import sys

from summary import split

# (goal, family, input pattern, pvimage column, peer column, limit)
TIME_GOALS = [
    ("JPEG decode within 5% of TurboJPEG (fast DCT)", "JpegDecode", r"baseline", "pvimage", "turbojpeg_fastdct",
     1.05),
    ("JPEG decode at most half of stb_image", "JpegDecode", r"baseline", "pvimage", "stb_image", 0.50),
    ("JPEG encode within 5% of TurboJPEG (q50, optimised)", "JpegEncode", r".", "pvimage", "turbojpeg", 1.05),
    ("PNG decode no slower than libpng simplified", "PngDecode", r"level6", "pvimage", "libpng_simplified", 1.00),
    ("PNG decode no slower than libspng", "PngDecode", r"level6", "pvimage", "libspng", 1.00),
    ("BMP 24/32-bit decode at most 1/10 of stb_image", "BmpDecode", r"^(24|32)bit", "pvimage", "stb_image", 0.10),
    ("BMP 24/32-bit decode at least half memcpy speed", "BmpDecode", r"^(24|32)bit", "pvimage", "memcpy", 2.00),
    ("BMP 8-bit/RLE8 decode close to half memcpy speed", "BmpDecode", r"^(8bit|rle8)", "pvimage", "memcpy", 2.00),
    ("BMP 8-bit decode at most 1/10 of stb_image", "BmpDecode", r"^8bit", "pvimage", "stb_image", 0.10),
    ("GIF play all (with load) within 1.5x giflib", "GifPlayAll", r".", "pvimage", "giflib_slurp_compose", 1.50),
    ("GIF play all (loaded) within 1.5x giflib", "GifPlayAll", r".", "pvimage_loaded", "giflib_slurp_compose", 1.50),
    ("GIF play all (with load) under 0.4x stb_image", "GifPlayAll", r".", "pvimage", "stb_image_all_frames", 0.40),
    ("GIF play all (loaded) under 0.4x stb_image", "GifPlayAll", r".", "pvimage_loaded", "stb_image_all_frames",
     0.40),
    ("GIF loop wrap within 1.2x giflib reopen + frame 0", "GifLoopWrap", r".", "pvimage", "giflib_reopen_frame0",
     1.20),
    ("PNG encode within 5% of libpng (level 0)", "PngEncode", r".", "pvimage", "libpng", 1.05),
    ("BMP encode within 1.5x memcpy", "BmpEncode", r".", "pvimage", "memcpy", 1.50),
]

# (goal, input pattern, the bound in MiB beyond the output buffer, from the
# output buffer's size in MiB)
MEMORY_GOALS = [
    ("Peak beyond the output buffer at most 1 MiB", r"^(bmp|png|jpeg_baseline)", lambda output: 1.0),
    # libjpeg keeps a multi-scan file's coefficients: 2 bytes for each of the
    # 1.5 samples per pixel of 4:2:0, three quarters of the BGRA output.
    ("Progressive JPEG: libjpeg's coefficients and 1 MiB", r"^jpeg_progressive", lambda output: output * 0.75 + 1.0),
    ("GIF: one canvas and one row, no buffer per frame", r"^gif", lambda output: output + 1.0),
]


def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, spread, memory = {}, {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        family, rest, who = split(b["run_name"])
        if family == "Memory":
            memory[(rest, who)] = (b.get("extra_MiB"), b.get("output_MiB"))
            continue
        key = (family, rest, who)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = b["real_time"]
            elif b.get("aggregate_name") == "cv":
                spread[key] = b["real_time"]
        else:
            medians.setdefault(key, b["real_time"])
    return medians, spread, memory


def natural(text):
    return [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", text)]


def verdict(misses):
    return "met" if not misses else "**missed** at " + ", ".join(misses)


def main(path):
    medians, spread, memory = load(path)
    print("| goal | limit | per input: time ratio (spread), or MiB | |")
    print("|---|---|---|---|")
    for goal, family, pattern, ours, peer, limit in TIME_GOALS:
        inputs = sorted({rest for (f, rest, _) in medians if f == family and re.search(pattern, rest)}, key=natural)
        cells, misses = [], []
        for rest in inputs:
            mine, theirs = medians.get((family, rest, ours)), medians.get((family, rest, peer))
            if mine is None or theirs is None:
                continue
            ratio = mine / theirs
            cv = max(spread.get((family, rest, ours), 0.0), spread.get((family, rest, peer), 0.0))
            cells.append(f"{rest} {ratio:.2f} ({cv * 100:.0f}%)")
            if ratio > limit:
                misses.append(rest)
        if cells:
            print(f"| {goal} | {limit:.2f} | " + "<br>".join(cells) + f" | {verdict(misses)} |")
    for goal, pattern, bound_of in MEMORY_GOALS:
        cells, misses, bounds = [], [], set()
        for (rest, who), (extra, output) in memory.items():
            if who != "pvimage" or not re.search(pattern, rest) or extra is None:
                continue
            bound = bound_of(output)
            bounds.add(f"{bound:.0f} MiB")
            cells.append(f"{rest} {extra:.3f} MiB")
            if extra > bound:
                misses.append(rest)
        if cells:
            print(f"| {goal} | {' / '.join(sorted(bounds))} | " + "<br>".join(cells) + f" | {verdict(misses)} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench/results.json")
