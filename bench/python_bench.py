"""The Python module against Pillow on the same files, in one run: decode to
RGBA from bytes beside the C decode, thread scaling, the peak memory of
iterating a long GIF, and the module beside Pillow and OpenCV
(bench/python_peers.py). Run by scripts/bench-python.sh, which builds the
module and the C decode program (bench/decode_time.cpp) first. Prints
Markdown.

Usage: python_bench.py DECODE_TIME [SECTION...]   sections: c, scaling, gif,
peers (default: all)"""

import atexit
import io
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import numpy
from PIL import Image, ImageSequence

import pvimage
import python_peers
from photo_like import gradients

DECODE_TIME = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="pvimage-bench-")
atexit.register(shutil.rmtree, WORK, ignore_errors=True)
Image.MAX_IMAGE_PIXELS = None


def picture(width, height, seed):
    """A photo-like picture: smooth gradients, shapes and mild noise."""
    rng = numpy.random.default_rng(seed)
    out = gradients(width, height, rng)
    out += rng.normal(0, 6, out.shape)
    return numpy.clip(out, 0, 255).astype(numpy.uint8)


def encoded(array, fmt, **options):
    buffer = io.BytesIO()
    Image.fromarray(array).save(buffer, fmt, **options)
    return buffer.getvalue()


def medians_ms(functions, repeats):
    """The median time of each function, run in turn so that a changing load
    on a shared machine falls on all of them alike."""
    for function in functions:
        function()  # warm
    times = [[] for _ in functions]
    for _ in range(repeats):
        for function, kept in zip(functions, times):
            start = time.perf_counter()
            function()
            kept.append((time.perf_counter() - start) * 1000)
    return [statistics.median(kept) for kept in times]


def pillow_rgba(data):
    return numpy.asarray(Image.open(io.BytesIO(data)).convert("RGBA"))


def c_decode_ms(data, repeats):
    path = os.path.join(WORK, "c-decode")
    with open(path, "wb") as file:
        file.write(data)
    return float(subprocess.run([DECODE_TIME, path, str(repeats)], check=True, capture_output=True,
                                text=True).stdout)


def single_decodes():
    rows = []
    for name, data, repeats in [
        ("JPEG 1280 x 800", encoded(picture(1280, 800, 1), "JPEG", quality=85), 200),
        ("PNG 1280 x 800", encoded(picture(1280, 800, 2), "PNG"), 60),
    ]:
        c = c_decode_ms(data, repeats)
        bgra, rgba, pil = medians_ms([lambda: pvimage.read(data, mode="BGRA"), lambda: pvimage.read(data),
                                      lambda: pillow_rgba(data)], repeats)
        assert numpy.array_equal(pvimage.read(data)[..., :3], pillow_rgba(data)[..., :3]) or name.startswith("JPEG")
        rows.append(f"| {name} | {c:.2f} | {bgra:.2f} ({bgra / c:.2f} x C) | {rgba:.2f} | {pil:.2f} | "
                    f"{pil / rgba:.2f} |")
    print("| decode from bytes (median ms) | C (decode_time) | pvimage BGRA | pvimage RGBA | Pillow RGBA |"
          " Pillow / pvimage RGBA |")
    print("|---|---|---|---|---|---|")
    print("\n".join(rows))


def scaling():
    sources = [encoded(picture(4096, 4096, 10 + i), "PNG", compress_level=1) for i in range(4)]
    jobs = [sources[i % len(sources)] for i in range(64)]
    print()
    print(f"| 64 PNGs of 4096 x 4096 from bytes ({os.cpu_count()} cores) | 1 thread (s) | 8 threads (s) | 8-thread speed-up |")
    print("|---|---|---|---|")
    for name, decode in [("pvimage RGBA", pvimage.read), ("Pillow RGBA", pillow_rgba)]:
        times = {}
        for workers in (1, 8):
            with ThreadPoolExecutor(workers) as pool:
                start = time.perf_counter()
                for _ in pool.map(lambda data: decode(data).shape, jobs):
                    pass
                times[workers] = time.perf_counter() - start
        print(f"| {name} | {times[1]:.2f} | {times[8]:.2f} | {times[1] / times[8]:.2f} x |")


# Run in a process of its own. Its peak is the kernel's high-water mark of
# resident memory, reset once the imports are done (a child's ru_maxrss
# starts from its parent's).
PEAK = r'''
import sys
import numpy, pvimage
from PIL import Image, ImageSequence
path, how = sys.argv[1], sys.argv[2]

def high_water_mb():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:")) / 1024

with open("/proc/self/clear_refs", "w") as refs:
    refs.write("5")
base = high_water_mb()
if how == "pvimage":
    with pvimage.open(path) as anim:
        for frame in anim:
            frame.pixels.sum()
elif how == "pillow":
    for frame in ImageSequence.Iterator(Image.open(path)):
        numpy.asarray(frame.convert("RGBA")).sum()
else:
    frames = [numpy.asarray(f.convert("RGBA")) for f in ImageSequence.Iterator(Image.open(path))]
print(high_water_mb() - base)
'''


def gif_memory():
    width, height, count = 640, 360, 300
    base = picture(width, height, 30)
    frames = []
    for i in range(count):
        frame = numpy.roll(base, 7 * i, axis=1)
        frames.append(Image.fromarray(frame).quantize(64, method=Image.Quantize.FASTOCTREE))
    path = os.path.join(WORK, "long.gif")
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=40, loop=0)
    canvas = width * height * 4 / 2**20
    print()
    print(f"| iterating a {count}-frame {width} x {height} GIF ({os.path.getsize(path) / 2**20:.1f} MB; "
          f"canvas {canvas:.2f} MB) | peak memory above the start (MB) |")
    print("|---|---|")
    for how in ("pvimage", "pillow", "pillow-list"):
        grew = float(subprocess.run([sys.executable, "-c", PEAK, path, how], check=True, capture_output=True,
                                    text=True).stdout)
        label = {"pvimage": "pvimage, `for frame in pvimage.open(...)`",
                 "pillow": "Pillow, ImageSequence, one RGBA array at a time",
                 "pillow-list": "Pillow, the frame list as RGBA arrays"}[how]
        print(f"| {label} | {grew:.1f} |")


if __name__ == "__main__":
    load = os.getloadavg()
    print(f"pvimage {pvimage.__version__}, Pillow {Image.__version__}, numpy {numpy.__version__}, "
          f"{os.cpu_count()} cores, load average {load[0]:.1f} at the start\n")
    sections = {"c": single_decodes, "scaling": scaling, "gif": gif_memory, "peers": lambda: python_peers.run(WORK)}
    chosen = sys.argv[2:] or list(sections)
    for name in chosen:
        if name not in sections:
            sys.exit(f"python_bench: no section {name!r} (the sections: {', '.join(sections)})")
    print(f"OpenCV {python_peers.cv2.__version__}\n")
    for name in chosen:
        sections[name]()
        print()
    print(f"\nload average {os.getloadavg()[0]:.1f} at the end")
