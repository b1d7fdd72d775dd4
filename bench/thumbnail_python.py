"""read(fit=(256, 256)) of one JPEG against Pillow's draft + thumbnail, for
scripts/bench-output.sh: the median of REPEATS calls of each, timed in turn
so that a changing load falls on all alike, as files per second. Pillow's
draft asks libjpeg for the largest scale still at least the box's size, and
thumbnail() then resamples (bicubic, reducing first by whole factors); both
results are RGBA arrays. The full-size read is the yardstick.

Usage: thumbnail_python.py FILE.jpg [REPEATS]   (PYTHONPATH names the module)
"""

import io
import statistics
import sys
import time

import numpy
from PIL import Image

import pvimage

BOX = (256, 256)


def main():
    data = open(sys.argv[1], "rb").read()
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 50

    def pillow():
        image = Image.open(io.BytesIO(data))
        image.draft("RGB", BOX)
        image.thumbnail(BOX)
        return numpy.asarray(image.convert("RGBA"))

    contenders = [
        ("pvimage `read(fit=(256, 256))`", lambda: pvimage.read(data, fit=BOX)),
        ("Pillow `draft` + `thumbnail`", pillow),
        ("pvimage `read()`, full size", lambda: pvimage.read(data)),
    ]
    shapes = [function().shape for _, function in contenders]  # and warm
    times = [[] for _ in contenders]
    for _ in range(repeats):
        for (_, function), kept in zip(contenders, times):
            start = time.perf_counter()
            function()
            kept.append(time.perf_counter() - start)
    medians = [statistics.median(kept) for kept in times]
    print("| reader | result | median ms | files per second | x Pillow's files per second |")
    print("|---|---|---|---|---|")
    for (name, _), shape, median in zip(contenders, shapes, medians):
        print(f"| {name} | {shape[1]} x {shape[0]} | {median * 1000:.2f} | {1 / median:.1f} | "
              f"{medians[1] / median:.2f} |")


if __name__ == "__main__":
    main()
