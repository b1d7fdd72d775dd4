"""The part of the benchmarks' photo-like pictures that every one shares:
three smooth colour gradients, different for each random generator."""

import numpy


def gradients(width, height, rng):
    """A (height, width, 3) float32 picture of sine gradients around 128."""
    y, x = numpy.mgrid[0:height, 0:width].astype(numpy.float32)
    out = numpy.empty((height, width, 3), numpy.float32)
    for c in range(3):
        fx, fy, phase = rng.uniform(1, 6), rng.uniform(1, 6), rng.uniform(0, 6.3)
        out[..., c] = 128 + 90 * numpy.sin(x / width * fx + y / height * fy + phase)
    return out
