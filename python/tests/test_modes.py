"""Pixel modes: RGB, BGR, BGRA and L are exact picks and Pillow's luma of
the RGBA result, in read(), out= buffers, resized and turned reads,
animations and their frames; every corpus file decodes to the tool's bytes,
twice in a row, in a new array and through open()."""

import numpy
import pytest
from PIL import Image

import pvimage
from pvimage import _pvimage
from conftest import CORPUS, corpus_file, run_tool

# The BGRA, RGB and BGR results are these channels of the RGBA one.
PICKS = {"RGBA": [0, 1, 2, 3], "BGRA": [2, 1, 0, 3], "RGB": [0, 1, 2], "BGR": [2, 1, 0]}
MODES = ["RGBA", "BGRA", "RGB", "BGR", "L"]


def in_mode(rgba, mode):
    """What `mode` makes of RGBA pixels: the channel picks, or Pillow's convert("L")."""
    if mode == "L":
        return numpy.asarray(Image.fromarray(rgba, "RGBA").convert("L"))
    return rgba[..., PICKS[mode]]


FILES = [
    "png/pngsuite/basn6a08.png",
    "png/pngsuite/basi3p02.png",
    "jpeg/libjpeg-turbo/testorig.jpg",
    "bmp/bmpsuite/g/rgb24.bmp",
    "bmp/bmpsuite/q/rgba32abf.bmp",
    "gif/giflib/pic/porsche.gif",
]


@pytest.mark.parametrize("relative", FILES)
@pytest.mark.parametrize("mode", MODES)
def test_each_mode_is_the_rgba_result_in_that_layout(relative, mode):
    path = corpus_file(relative)
    rgba = pvimage.read(path)
    pixels = pvimage.read(path, mode=mode)
    assert pixels.dtype == numpy.uint8 and pixels.flags.c_contiguous and pixels.flags.writeable
    assert pixels.shape == (rgba.shape[:2] if mode == "L" else rgba.shape[:2] + (len(PICKS[mode]),))
    assert numpy.array_equal(pixels, in_mode(rgba, mode))


@pytest.mark.parametrize("mode", MODES)
def test_every_width_converts_its_last_pixels_too(mode):
    # Widths around the 4 and 16 pixels the conversions take at a time, of pixels with every alpha.
    rng = numpy.random.default_rng(3)
    for width in list(range(1, 40)) + [255, 256, 257]:
        rgba = rng.integers(0, 256, (3, width, 4), dtype=numpy.uint8)
        png = pvimage.write(rgba, format="png")
        assert numpy.array_equal(pvimage.read(png, mode=mode), in_mode(rgba, mode)), width


def test_grey_is_pillows_luma_of_every_colour(tmp_path):
    # All 2^24 colours, one per pixel (a BMP, quick to write and read back; its alpha is 255, which Pillow's luma
    # ignores anyway, as the test of widths above shows).
    colours = numpy.arange(1 << 24, dtype=numpy.uint32)
    rgba = numpy.full((4096, 4096, 4), 255, numpy.uint8)
    for channel, shift in enumerate((16, 8, 0)):
        rgba[..., channel] = ((colours >> shift) & 255).reshape(4096, 4096)
    path = tmp_path / "cube.bmp"
    pvimage.write(rgba, path)
    assert numpy.array_equal(pvimage.read(path), rgba)
    assert numpy.array_equal(pvimage.read(path, mode="L"), in_mode(rgba, "L"))


@pytest.mark.parametrize("mode", MODES)
def test_out_takes_each_modes_shape(mode):
    path = corpus_file("png/pngsuite/basn6a08.png")
    expected = pvimage.read(path, mode=mode)
    out = numpy.full(expected.shape, 0xAB, numpy.uint8)
    assert pvimage.read(path, mode=mode, out=out) is out
    assert numpy.array_equal(out, expected)
    wrong = numpy.zeros((32, 32, 4) if mode in ("RGB", "BGR", "L") else (32, 32, 3), numpy.uint8)
    with pytest.raises(ValueError, match="shape"):
        pvimage.read(path, mode=mode, out=wrong)


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("shape", [{"fit": "20x"}, {"resize": (7, 9)}, {"auto_orient": True, "fit": (9, None)}])
def test_resized_and_turned_frames_come_in_each_mode(mode, shape):
    from test_settings import with_orientation
    stored = numpy.random.default_rng(5).integers(0, 256, (24, 40, 3), dtype=numpy.uint8)
    jpeg = with_orientation(pvimage.write(stored, format="jpeg"), 6)
    expected = in_mode(pvimage.read(jpeg, **shape), mode)
    assert numpy.array_equal(pvimage.read(jpeg, mode=mode, **shape), expected)
    out = numpy.zeros(expected.shape, numpy.uint8)
    assert pvimage.read(jpeg, mode=mode, out=out, **shape) is out
    assert numpy.array_equal(out, expected)


@pytest.mark.parametrize("mode", MODES)
def test_animation_frames_come_in_its_mode(mode):
    path = corpus_file("gif/image-gif/tests/samples/moon_impact.gif")
    with pvimage.open(path) as rgba, pvimage.open(path, mode=mode) as anim:
        assert anim.mode == mode
        frames = list(anim)
        assert len(frames) == len(rgba) > 1
        for frame in frames:
            assert numpy.array_equal(frame.pixels, in_mode(rgba.frame(frame.index).pixels, mode))
        last = frames[-1]
        assert numpy.array_equal(anim.at(last.start).pixels, last.pixels)
        out = numpy.zeros(last.pixels.shape, numpy.uint8)
        assert anim.frame(last.index, out=out).pixels is out
        assert numpy.array_equal(out, last.pixels)


@pytest.mark.parametrize("mode", MODES)
def test_a_still_image_and_a_containers_rectangles_play_in_the_mode(tmp_path, mode):
    pixels = numpy.random.default_rng(8).integers(0, 256, (8, 10, 4), dtype=numpy.uint8)
    still = pvimage.write(pixels, format="png")
    rects = tmp_path / "rects.png.qbx"
    pvimage.write(pixels, rects, container=pvimage.Container(rects=((0, 0, 4, 4), (2, 2, 10, 7)), delay=150))
    with pvimage.open(still, mode=mode) as anim:
        assert numpy.array_equal(anim.frame(0).pixels, in_mode(pixels, mode))
    with pvimage.open(rects, mode=mode) as anim:
        assert numpy.array_equal(anim.frame(0).pixels, in_mode(pixels[0:4, 0:4], mode))
        assert numpy.array_equal(anim.frame(1).pixels, in_mode(pixels[2:7, 2:10], mode))
    assert numpy.array_equal(pvimage.read(rects, frame=1, mode=mode), in_mode(pixels[2:7, 2:10], mode))


@pytest.mark.parametrize("mode, error, message", [
    ("rgb", ValueError, "mode= is 'RGBA', 'BGRA', 'RGB', 'BGR' or 'L', not 'rgb'"),
    ("LA", ValueError, "not 'LA'"),
    (None, TypeError, "mode= is a str, not NoneType"),
])
def test_an_unknown_mode_is_refused_before_the_file_is_opened(mode, error, message):
    for call in (lambda: pvimage.read("no such file.png", mode=mode),
                 lambda: pvimage.open("no such file.png", mode=mode)):
        with pytest.raises(error) as raised:
            call()
        assert message in str(raised.value)


def corpus_images():
    """Every corpus file whose first bytes are an image signature, as a path relative to the corpus."""
    if not CORPUS.is_dir():
        pytest.skip(f"no shared corpus at {CORPUS} (set PVIMAGE_CORPUS)")
    found = []
    for path in sorted(CORPUS.rglob("*")):
        if path.is_file():
            with open(path, "rb") as file:
                if _pvimage.sniff(file.read(16)) != "unknown":
                    found.append(path)
    return found


@pytest.mark.filterwarnings("ignore::pvimage.TruncatedImageWarning")  # the cut files: their rows that arrived
def test_every_corpus_file_decodes_to_the_tools_bytes_twice_in_a_row(tmp_path):
    # Undrawn pixels (run-length data that skips, rows cut off) must be the tool's zeros, never what memory held:
    # a second read gets the memory the first one freed.
    images = corpus_images()
    done = run_tool("convert", "--quiet", "--to", "raw", "--recursive", "--keep-extension", CORPUS, tmp_path)
    assert done.returncode in (0, 1), done.stderr
    compared = 0
    for path in images:
        raw = tmp_path / path.relative_to(CORPUS).parent / (path.name + ".raw")
        if not raw.exists():
            with pytest.raises(pvimage.Error):
                pvimage.read(path)
            continue
        expected = raw.read_bytes()
        for _ in range(2):
            assert pvimage.read(path, mode="BGRA").tobytes() == expected, path
        rgba = pvimage.read(path)
        assert numpy.array_equal(rgba[..., PICKS["BGRA"]].tobytes(), expected), path
        for mode in ("RGB", "BGR", "L"):
            assert numpy.array_equal(pvimage.read(path, mode=mode), in_mode(rgba, mode)), (path, mode)
        with pvimage.open(path, mode="BGRA") as anim:
            assert anim.frame(0).pixels.tobytes() == expected, path
        compared += 1
    assert compared > 500
