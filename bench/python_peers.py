"""The Python module side by side with Pillow and OpenCV, in one run: decodes
to RGBA and to RGB arrays from bytes and from paths, on one thread and on 8,
and JPEG writing at quality 90. Contenders are timed in alternating rounds
(the order turned each round), so that a changing load on a shared machine
falls on all of them alike; each figure is the median over the rounds of a
batch's time per image. Run from bench/python_bench.py."""

import io
import os
import statistics
import time
from concurrent.futures import ThreadPoolExecutor

import cv2
import numpy
from PIL import Image

import pvimage
from phone_photos import photo

ROUNDS = 7
THREADS = 8
# Under this a difference is reported as a tie.
TIE = 0.03

# Each OpenCV call on the thread that makes it, as pvimage and Pillow work:
# its own pool would otherwise run cvtColor on every core beside the
# caller's threads.
cv2.setNumThreads(1)


def with_alpha(rgb):
    """`rgb` with an alpha channel that varies across the picture, as a cut-out's does."""
    height, width = rgb.shape[:2]
    alpha = numpy.clip(numpy.add.outer(numpy.linspace(0, 400, height), numpy.linspace(0, 200, width)), 0, 255)
    return numpy.dstack([rgb, alpha.astype(numpy.uint8)])


def pillow_bytes(array, fmt, **options):
    buffer = io.BytesIO()
    Image.fromarray(array).save(buffer, fmt, **options)
    return buffer.getvalue()


def gif_bytes(rgb):
    """`rgb` in a 256-colour palette of its own, as a still GIF."""
    buffer = io.BytesIO()
    Image.fromarray(rgb).quantize(256).save(buffer, "GIF")
    return buffer.getvalue()


def inputs(folder):
    """(name, file bytes, path, whether OpenCV reads it) of each picture, written by Pillow."""
    small, large = photo(1280, 800, 1), photo(4000, 3000, 2)
    files = [
        ("JPEG 1280 x 800", pillow_bytes(small, "JPEG", quality=90), True),
        ("JPEG 4000 x 3000", pillow_bytes(large, "JPEG", quality=90), True),
        ("PNG RGB 1280 x 800", pillow_bytes(small, "PNG"), True),
        ("PNG RGBA 1280 x 800", pillow_bytes(with_alpha(small), "PNG"), True),
        ("GIF 1280 x 800", gif_bytes(small), False),
    ]
    out = []
    for i, (name, data, opencv) in enumerate(files):
        path = os.path.join(folder, f"peer-{i}.{name.split()[0].lower()}")
        with open(path, "wb") as file:
            file.write(data)
        out.append((name, data, path, opencv))
    return out


def pillow_decode(mode):
    def decode(src):
        return numpy.asarray(Image.open(io.BytesIO(src) if isinstance(src, bytes) else src).convert(mode))
    return decode


def opencv_decode(mode, alpha_file):
    # A file with alpha comes as BGRA when read unchanged, any other as BGR.
    flags = cv2.IMREAD_UNCHANGED if alpha_file and mode == "RGBA" else cv2.IMREAD_COLOR
    code = {("RGBA", True): cv2.COLOR_BGRA2RGBA, ("RGBA", False): cv2.COLOR_BGR2RGBA,
            ("RGB", True): cv2.COLOR_BGR2RGB, ("RGB", False): cv2.COLOR_BGR2RGB}[mode, alpha_file]

    def decode(src):
        if isinstance(src, bytes):
            bgr = cv2.imdecode(numpy.frombuffer(src, numpy.uint8), flags)
        else:
            bgr = cv2.imread(src, flags)
        return cv2.cvtColor(bgr, code)
    return decode


def pvimage_decode(mode):
    return lambda src: pvimage.read(src, mode=mode)


def batch_ms(function, src, calls, pool):
    """The time per call, in ms, of `calls` calls of `function` on `src`, on `pool` or on this thread."""
    start = time.perf_counter()
    if pool is None:
        for _ in range(calls):
            function(src)
    else:
        for _ in pool.map(function, [src] * calls):
            pass
    return (time.perf_counter() - start) * 1000 / calls


def medians(contenders, run):
    """The median of `run(function)` over ROUNDS alternating rounds, for each (name, function)."""
    for _, function in contenders:
        run(function)  # warm: caches, the pool's threads, the allocators' pages
    kept = {name: [] for name, _ in contenders}
    for round_ in range(ROUNDS):
        turned = contenders[round_ % len(contenders):] + contenders[:round_ % len(contenders)]
        for name, function in turned:
            kept[name].append(run(function))
    return {name: statistics.median(times) for name, times in kept.items()}


def verdict(ours, theirs):
    if theirs is None:
        return "—"
    ratio = ours / theirs
    if abs(ratio - 1) < TIE:
        return f"tie ({ratio:.2f})"
    return f"{'ahead' if ratio < 1 else 'behind'} ({ratio:.2f})"


def same_pixels(name, data, opencv):
    """pvimage's RGB and RGBA against the peers': lossless files exactly, JPEG within the DCTs' differences."""
    for mode in ("RGB", "RGBA"):
        ours = pvimage.read(data, mode=mode).astype(int)
        peers = [pillow_decode(mode)(data)] + ([opencv_decode(mode, "RGBA" in name)(data)] if opencv else [])
        for peer in peers:
            assert ours.shape == peer.shape, (name, mode)
            worst = numpy.abs(ours - peer).max()
            assert worst == 0 or (name.startswith("JPEG") and worst < 40), (name, mode, worst)


def decodes(folder):
    rows = []
    with ThreadPoolExecutor(THREADS) as pool:
        for name, data, path, opencv in inputs(folder):
            same_pixels(name, data, opencv)
            # About 0.2 s of work a batch on one thread.
            calls = max(4, int(0.2 / (batch_ms(pvimage_decode("RGBA"), data, 3, None) / 1000)))
            for mode in ("RGBA", "RGB"):
                for source, src in (("bytes", data), ("path", path)):
                    contenders = [("pvimage", pvimage_decode(mode)), ("Pillow", pillow_decode(mode))]
                    if opencv:
                        contenders.append(("OpenCV", opencv_decode(mode, "RGBA" in name)))
                    cells = []
                    for workers in (1, THREADS):
                        on = None if workers == 1 else pool
                        n = calls if workers == 1 else calls * 4
                        figures = medians(contenders, lambda function: batch_ms(function, src, n, on))
                        cv = figures.get("OpenCV")
                        cells += [f"{figures['pvimage']:.2f}", f"{figures['Pillow']:.2f}",
                                  "—" if cv is None else f"{cv:.2f}",
                                  verdict(figures["pvimage"], cv if cv is not None else figures["Pillow"])]
                    rows.append(f"| {name} | {mode} | {source} | " + " | ".join(cells) + " |")
    print(f"| decode, ms per image (median of {ROUNDS} alternating rounds) | to | from | "
          "1 thread: pvimage | Pillow | OpenCV | pvimage against OpenCV (Pillow for GIF) | "
          f"{THREADS} threads: pvimage | Pillow | OpenCV | pvimage against OpenCV (Pillow for GIF) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    print("\n".join(rows))


def jpeg_writes():
    rgb = photo(4032, 3024, 3)
    bgr = numpy.ascontiguousarray(rgb[..., ::-1])
    image = Image.fromarray(rgb)

    def pillow(**options):
        buffer = io.BytesIO()
        image.save(buffer, "JPEG", quality=90, **options)
        return buffer.getvalue()

    writers = [
        ("pvimage, standard tables (the default)", lambda: pvimage.write(rgb, format="jpeg", quality=90)),
        ("pvimage, optimize=True", lambda: pvimage.write(rgb, format="jpeg", quality=90, optimize=True)),
        ("OpenCV imencode", lambda: cv2.imencode(".jpg", bgr, [cv2.IMWRITE_JPEG_QUALITY, 90])[1].tobytes()),
        ("Pillow save", pillow),
        ("Pillow save, optimize=True", lambda: pillow(optimize=True)),
    ]
    figures = medians(writers, lambda function: batch_ms(lambda _: function(), None, 3, None))
    print()
    print(f"| JPEG at quality 90 of a 4032 x 3024 photo-like picture, 1 thread (median of {ROUNDS} alternating "
          "rounds) | ms | bytes | against OpenCV |")
    print("|---|---|---|---|")
    for name, function in writers:
        print(f"| {name} | {figures[name]:.1f} | {len(function()):,} | "
              f"{verdict(figures[name], figures['OpenCV imencode'])} |")


def run(folder):
    decodes(folder)
    jpeg_writes()
