"""Phone-size photos made in code for scripts/bench-output.sh: COUNT JPEGs of
WIDTH x HEIGHT (4032 x 3024, twelve megapixels, by default) at quality 90
with 4:2:0 chroma, as a phone writes them, into FOLDER as photo_NNN.jpg.
The content is photo-like, so that the entropy-coded data is as large as a
real photo's (about 3 MB): smooth gradients, shapes with edges, texture at
two scales and sensor noise, different for each seed. With --display-p3 each carries a Display P3
profile (made by display_p3.py), as a recent phone's photos do.

Usage: phone_photos.py [--display-p3] FOLDER COUNT [WIDTH HEIGHT]
"""

import os
import sys

import numpy
from PIL import Image

from display_p3 import display_p3_profile
from photo_like import gradients


def photo(width, height, seed):
    rng = numpy.random.default_rng(seed)
    out = gradients(width, height, rng)
    y, x = numpy.mgrid[0:height, 0:width].astype(numpy.float32)
    for _ in range(60):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        radius, squash = rng.uniform(0.02, 0.15) * width, rng.uniform(0.5, 2)
        inside = (x - cx) ** 2 + ((y - cy) * squash) ** 2 < radius * radius
        out[inside] = out[inside] * 0.5 + rng.uniform(0, 255, 3) * 0.5
    for step, amount in ((4, 10), (16, 12)):
        texture = rng.normal(0, amount, (height // step + 1, width // step + 1, 3)).astype(numpy.float32)
        out += numpy.repeat(numpy.repeat(texture, step, 0), step, 1)[:height, :width]
    out += rng.normal(0, 3, out.shape).astype(numpy.float32)
    return numpy.clip(out, 0, 255).astype(numpy.uint8)


def main():
    arguments = sys.argv[1:]
    tagged = arguments[:1] == ["--display-p3"]
    arguments = arguments[1:] if tagged else arguments
    folder, count = arguments[0], int(arguments[1])
    width, height = (int(arguments[2]), int(arguments[3])) if len(arguments) > 3 else (4032, 3024)
    profile = {"icc_profile": display_p3_profile()} if tagged else {}
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        path = os.path.join(folder, f"photo_{i:03d}.jpg")
        Image.fromarray(photo(width, height, i)).save(path, "JPEG", quality=90, subsampling="4:2:0", **profile)


if __name__ == "__main__":
    main()
