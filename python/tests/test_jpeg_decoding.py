"""How the module decodes a JPEG: read(fit=, resize=) decodes it at 1/2, 1/4
or 1/8 of its size where the resize still reduces it by 2 or more, and
dct="accurate" gives libjpeg's accurate integer DCT; djpeg (Debian's
libjpeg-turbo-progs) is the reference for both."""

import shutil
import subprocess

import numpy
import pytest

import pvimage
from pvimage import _pvimage
from conftest import corpus_file

DJPEG = shutil.which("djpeg")
needs_djpeg = pytest.mark.skipif(DJPEG is None, reason="no djpeg (libjpeg-turbo-progs)")


def djpeg(path, *options):
    """djpeg's decode of `path` as a (H, W, 4) RGBA array."""
    bmp = subprocess.run([DJPEG, *options, "-bmp", str(path)], check=True, capture_output=True).stdout
    return pvimage.read(bmp)


@pytest.fixture(scope="module")
def photo(tmp_path_factory):
    """A 400 x 300 JPEG of smooth colours and noise."""
    rng = numpy.random.default_rng(26)
    y, x = numpy.mgrid[0:300, 0:400]
    pixels = numpy.empty((300, 400, 3), numpy.uint8)
    for channel, (fx, fy) in enumerate(((3, 1), (1, 4), (2, 2))):
        wave = 128 + 100 * numpy.sin(x / 400 * fx * 6 + y / 300 * fy * 6) + rng.normal(0, 8, (300, 400))
        pixels[..., channel] = numpy.clip(wave, 0, 255)
    path = tmp_path_factory.mktemp("jpeg") / "photo.jpg"
    pvimage.write(pixels, path, quality=90)
    return path


@needs_djpeg
@pytest.mark.parametrize("dct, method", [(None, "fast"), ("fast", "fast"), ("accurate", "int")])
@pytest.mark.parametrize("kwargs, scale, shape", [
    ({"fit": (24, None)}, 8, (18, 24)),
    ({"fit": "25x"}, 4, (19, 25)),
    ({"fit": (100, 100)}, 2, (75, 100)),
    ({"fit": "101x"}, 1, (76, 101)),
    ({"resize": (50, 30)}, 4, (30, 50)),
    ({"resize": "40x150"}, 1, (150, 40)),
])
def test_a_resize_reads_djpegs_scaled_decode_resized(photo, kwargs, scale, shape, dct, method):
    pixels = pvimage.read(photo, dct=dct, **kwargs)
    assert pixels.shape == shape + (4,)
    scaled = djpeg(photo, "-dct", method, "-scale", f"1/{scale}")
    expected = pvimage.read(pvimage.write(scaled, format="bmp", resize=(shape[1], shape[0])))
    assert numpy.array_equal(pixels, expected)


@needs_djpeg
@pytest.mark.parametrize("relative", [
    "jpeg/pillow/flower.jpg",                        # 4:2:0
    "jpeg/libjpeg-turbo/testimgint.jpg",
    "jpeg/go/video-001.q50.444.progressive.jpeg",
    "jpeg/go/video-005.gray.q50.2x2.jpeg",
])
def test_the_accurate_dct_gives_djpegs_pixels_in_read_and_open(relative):
    path = corpus_file(relative)
    expected = djpeg(path, "-dct", "int")
    assert numpy.array_equal(pvimage.read(path, dct="accurate"), expected)
    with pvimage.open(path, dct="accurate") as still:
        assert numpy.array_equal(still.frame(0).pixels, expected)
    assert numpy.array_equal(pvimage.read(path), djpeg(path, "-dct", "fast"))


def test_the_fast_dct_is_the_default_and_differs_from_the_accurate_one():
    path = corpus_file("jpeg/pillow/flower.jpg")
    assert numpy.array_equal(pvimage.read(path), pvimage.read(path, dct="fast"))
    assert not numpy.array_equal(pvimage.read(path), pvimage.read(path, dct="accurate"))


def test_other_formats_have_no_dct_and_no_scale(tmp_path):
    pixels = numpy.random.default_rng(3).integers(0, 256, (64, 96, 4), dtype=numpy.uint8)
    path = tmp_path / "noise.png"
    pvimage.write(pixels, path)
    assert numpy.array_equal(pvimage.read(path, dct="accurate"), pixels)
    # A scaled decode would give other pixels than the full-size one resized.
    expected = pvimage.read(pvimage.write(pixels, format="png", fit=(12, None)))
    assert numpy.array_equal(pvimage.read(path, fit=(12, None), dct="accurate"), expected)


def test_the_dct_is_the_hosts_option():
    help_line = _pvimage.OPTIONS["dct"]["help"]
    assert "fast (the default)" in help_line and "accurate" in help_line
    assert help_line in pvimage.read.__doc__ and help_line in pvimage.open.__doc__


@pytest.mark.parametrize("call", [
    lambda path, dct: pvimage.read(path, dct=dct),
    lambda path, dct: pvimage.open(path, dct=dct),
])
@pytest.mark.parametrize("dct, error, message", [
    ("slow", ValueError, "^dct wants fast or accurate, not 'slow'$"),
    ("", ValueError, "^dct wants fast or accurate, not ''$"),
    (1, TypeError, '^dct= is "fast", "accurate" or None, not int$'),
    (True, TypeError, '^dct= is "fast", "accurate" or None, not bool$'),
])
def test_a_dct_the_host_does_not_take_is_refused(photo, call, dct, error, message):
    with pytest.raises(error, match=message):
        call(photo, dct)
