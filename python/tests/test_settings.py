"""The tool's output settings in the module: the same writers, sizes,
orientation, messages and header facts, from the same host code."""

import json
import re

import numpy
import pytest

import pvimage
from pvimage import _pvimage
from conftest import corpus_file

# Random RGBA pixels written as JPEG and BMP, whose lost alpha test_write.py pins.
pytestmark = pytest.mark.filterwarnings("ignore::pvimage.LostAlphaWarning")

RNG = numpy.random.default_rng(21)
PIXELS = RNG.integers(0, 256, (19, 23, 4), dtype=numpy.uint8)  # H 19, W 23, with alpha
OPAQUE = PIXELS.copy()
OPAQUE[..., 3] = 255


@pytest.fixture
def source_png(tmp_path):
    """PIXELS in a PNG the tool reads back losslessly."""
    path = tmp_path / "source.png"
    pvimage.write(PIXELS, path, compression=0)
    return path


# (output suffix, the module's keywords, the tool's options)
SETTINGS = [
    ("png", {}, []),
    ("png", {"compression": 0}, ["--compression", "0"]),
    ("png", {"compression": 9}, ["--compression", "9"]),
    ("jpg", {}, []),
    ("jpg", {"quality": 50}, ["--quality", "50"]),
    ("jpg", {"quality": 75, "fit": "10x"}, ["--quality", "75", "--fit", "10x"]),
    ("jpg", {"optimize": True}, ["--optimize"]),
    ("jpg", {"quality": 50, "optimize": False}, ["--quality", "50", "--no-optimize"]),
    ("jpg.qbx", {"optimize": True}, ["--optimize"]),
    ("png", {"resize": (8, 5)}, ["--resize", "8x5"]),
    ("png.qbx", {}, []),
    ("png.qbx", {"compression": 0}, ["--compression", "0"]),
    ("bmp", {"fit": (None, 7)}, ["--fit", "x7"]),
]
SETTING_IDS = ["-".join([suffix] + options) for suffix, _, options in SETTINGS]


def batch_convert_file(source, output, to, **kwargs):
    """One file converted as pvimage.dask's tasks convert it, into the output's folder."""
    return _pvimage._batch_convert_file(str(source), str(output), str(output.parent), "", to, 0, **kwargs)


@pytest.mark.parametrize("suffix, kwargs, options", SETTINGS, ids=SETTING_IDS)
def test_write_gives_the_tools_bytes_in_files_and_in_memory(tmp_path, tool, source_png, suffix, kwargs, options):
    tool("convert", *options, source_png, tmp_path / f"tool.{suffix}")
    expected = (tmp_path / f"tool.{suffix}").read_bytes()
    pvimage.write(PIXELS, tmp_path / f"module.{suffix}", **kwargs)
    assert (tmp_path / f"module.{suffix}").read_bytes() == expected
    container = pvimage.Container() if suffix.endswith(".qbx") else None
    assert pvimage.write(PIXELS, format=suffix.split(".")[0], container=container, **kwargs) == expected


@pytest.mark.parametrize("suffix, kwargs, options", SETTINGS, ids=SETTING_IDS)
def test_batch_convert_file_takes_the_same_settings(tmp_path, tool, source_png, suffix, kwargs, options):
    tool("convert", *options, source_png, tmp_path / f"tool.{suffix}")
    assert batch_convert_file(source_png, tmp_path / f"module.{suffix}", suffix, **kwargs) is None
    assert (tmp_path / f"module.{suffix}").read_bytes() == (tmp_path / f"tool.{suffix}").read_bytes()


def png_colour_type(data):
    return data[25]  # IHDR's colour type byte


def test_compression_0_is_the_librarys_rgba_writer_and_the_default_the_smallest_colour_type():
    library = pvimage.write(OPAQUE, format="png", compression=0)
    default = pvimage.write(OPAQUE, format="png")
    assert (png_colour_type(library), png_colour_type(default)) == (6, 2)
    assert numpy.array_equal(pvimage.read(library), pvimage.read(default))


@pytest.mark.parametrize("kwargs, shape", [
    ({"fit": "100x100"}, (19, 23)),  # never enlarged
    ({"fit": (100, None)}, (19, 23)),
    ({"fit": "10x"}, (8, 10)),
    ({"fit": (None, 7)}, (7, 8)),
    ({"fit": "10x4"}, (4, 5)),
    ({"resize": "40x30"}, (30, 40)),  # exact, enlarging too
    ({"resize": (23, 19)}, (19, 23)),
])
def test_resize_and_fit_give_the_hosts_sizes(kwargs, shape):
    assert pvimage.read(pvimage.write(PIXELS, format="png", **kwargs)).shape == shape + (4,)
    assert pvimage.read(pvimage.write(PIXELS, format="png"), **kwargs).shape == shape + (4,)


@pytest.mark.parametrize("kwargs, options", [
    ({"resize": "8x5"}, ["--resize", "8x5"]),
    ({"fit": (10, None)}, ["--fit", "10x"]),
    ({"fit": "100x100"}, ["--fit", "100x100"]),
])
def test_read_resamples_as_the_tool_does(tmp_path, tool, source_png, kwargs, options):
    tool("convert", *options, source_png, tmp_path / "tool.raw")
    pixels = pvimage.read(source_png, mode="BGRA", **kwargs)
    assert pixels.tobytes() == (tmp_path / "tool.raw").read_bytes()


def test_out_takes_the_results_shape(source_png):
    out = numpy.zeros((8, 10, 4), numpy.uint8)
    assert pvimage.read(source_png, fit="10x", out=out) is out
    assert numpy.array_equal(out, pvimage.read(source_png, fit="10x"))
    with pytest.raises(ValueError, match="shape"):
        pvimage.read(source_png, fit="10x", out=numpy.zeros((19, 23, 4), numpy.uint8))


def with_orientation(jpeg, value):
    """`jpeg` with an EXIF block (big-endian TIFF, one entry) naming orientation `value` behind its SOI."""
    app1 = (b"\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01"
            b"\x01\x12\x00\x03\x00\x00\x00\x01\x00" + bytes([value]) + b"\x00\x00\x00\x00\x00\x00")
    return jpeg[:2] + app1 + jpeg[2:]


# How each orientation shows the stored picture `a` (rows, columns, channels).
UPRIGHT = {
    1: lambda a: a,
    2: lambda a: a[:, ::-1],
    3: lambda a: a[::-1, ::-1],
    4: lambda a: a[::-1],
    5: lambda a: a.transpose(1, 0, 2),
    6: lambda a: numpy.rot90(a, -1),
    7: lambda a: a[::-1, ::-1].transpose(1, 0, 2),
    8: lambda a: numpy.rot90(a, 1),
}


@pytest.mark.parametrize("orientation", sorted(UPRIGHT))
def test_auto_orient_turns_a_jpeg_upright_as_its_exif_orientation_says(orientation):
    stored = numpy.zeros((16, 32, 3), numpy.uint8)
    stored[:8, :16] = (255, 0, 0)
    stored[8:, 16:] = (0, 0, 255)
    jpeg = with_orientation(pvimage.write(stored, format="jpeg"), orientation)
    assert pvimage.info(jpeg).orientation == orientation
    as_stored = pvimage.read(jpeg)
    assert as_stored.shape == (16, 32, 4)  # off by default
    upright = pvimage.read(jpeg, auto_orient=True)
    assert numpy.array_equal(upright, UPRIGHT[orientation](as_stored))
    fitted = pvimage.read(jpeg, auto_orient=True, fit="x8")  # turned first, then fitted
    assert fitted.shape == ((8, 4, 4) if orientation >= 5 else (8, 16, 4))


def test_auto_orient_matches_the_tool(tmp_path, tool):
    jpeg = tmp_path / "turned.jpg"
    jpeg.write_bytes(with_orientation(pvimage.write(PIXELS, format="jpeg"), 6))
    tool("convert", "--auto-orient", "--fit", "10x", jpeg, tmp_path / "tool.raw")
    pixels = pvimage.read(jpeg, mode="BGRA", auto_orient=True, fit="10x")
    assert pixels.tobytes() == (tmp_path / "tool.raw").read_bytes()


@pytest.mark.parametrize("kwargs, default", [
    ({"quality": None, "compression": None}, {}),
    ({"quality": numpy.int64(75), "compression": numpy.uint8(9)}, {"quality": 75, "compression": 9}),
    ({"fit": (numpy.int32(10), None)}, {"fit": "10x"}),
    ({"resize": (numpy.int16(8), 5)}, {"resize": "8x5"}),
])
def test_none_is_the_hosts_default_and_numpy_integers_are_integers(kwargs, default):
    for fmt in ("png", "jpeg"):
        assert pvimage.write(PIXELS, format=fmt, **kwargs) == pvimage.write(PIXELS, format=fmt, **default)
    assert _pvimage.Settings().quality == _pvimage.OPTIONS["quality"]["default"] == 90
    assert _pvimage.Settings().compression == _pvimage.OPTIONS["compression"]["default"] == 6


def test_help_texts_come_from_the_hosts_option_table(tool):
    assert _pvimage.OPTIONS["quality"]["help"] in pvimage.write.__doc__.replace("\n    ", " ")
    assert (_pvimage.OPTIONS["quality"]["low"], _pvimage.OPTIONS["quality"]["high"]) == (1, 100)
    # The tool's --help wraps the same line.
    assert _pvimage.OPTIONS["compression"]["help"] in " ".join(tool("convert", "--help").split())


@pytest.mark.parametrize("kwargs, error, message", [
    ({"quality": 0}, ValueError, "quality wants a whole number from 1 to 100, not '0'"),
    ({"quality": 101}, ValueError, "quality wants a whole number from 1 to 100, not '101'"),
    ({"compression": -1}, ValueError, "compression wants a whole number from 0 to 9, not '-1'"),
    ({"compression": 10}, ValueError, "compression wants a whole number from 0 to 9, not '10'"),
    ({"resize": "8x"}, ValueError, "resize wants WIDTHxHEIGHT, each from 1 to 16383, not '8x'"),
    ({"resize": (8, None)}, ValueError, "resize wants WIDTHxHEIGHT, each from 1 to 16383, not '8x'"),
    ({"resize": (0, 5)}, ValueError, "resize wants WIDTHxHEIGHT, each from 1 to 16383, not '0x5'"),
    ({"fit": "x"}, ValueError, "fit wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each from 1 to 16383, not 'x'"),
    ({"fit": "16384x"}, ValueError, "fit wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each from 1 to 16383, not '16384x'"),
    ({"resize": "4x4", "fit": "2x"}, ValueError, "resize and fit cannot be given together"),
    ({"quality": "90"}, TypeError, "quality= is an integer, not str"),
    ({"compression": True}, TypeError, "compression= is an integer, not bool"),
    ({"quality": numpy.True_}, TypeError, "quality= is an integer, not bool_"),
    ({"quality": 80.0}, TypeError, "quality= is an integer, not float"),
    ({"quality": numpy.float64(80)}, TypeError, "quality= is an integer, not float64"),
    ({"fit": (1, 2, 3)}, TypeError, 'fit= is a "WxH" string or a (width, height) pair, not (1, 2, 3)'),
    ({"optimize": 1}, TypeError, "optimize= is True, False or None, not int"),
    ({"optimize": "yes"}, TypeError, "optimize= is True, False or None, not str"),
])
def test_refused_settings_raise_with_the_hosts_message(tmp_path, kwargs, error, message):
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        pvimage.write(PIXELS, tmp_path / "out.png", **kwargs)
    assert not any(tmp_path.iterdir())
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        batch_convert_file("missing.png", tmp_path / "out.png", "png", **kwargs)
    read_kwargs = {k: v for k, v in kwargs.items() if k in ("resize", "fit")}
    if read_kwargs:
        with pytest.raises(error, match=f"^{re.escape(message)}$"):
            pvimage.read(pvimage.write(PIXELS, format="png"), **read_kwargs)


@pytest.mark.parametrize("relative, transparency, orientation", [
    ("png/pngsuite/tbrn2c08.png", True, None),  # tRNS, no alpha channel
    ("png/pngsuite/basn2c08.png", False, None),
    ("png/pngsuite/basn6a08.png", True, None),
    ("gif/pillow/dispose_bgnd.gif", True, None),
    ("gif/pillow/hopper.gif", False, None),
    ("jpeg/pillow/hopper_orientation_2.jpg", False, 2),
    ("jpeg/pillow/empty_gps_ifd.jpg", False, 6),
    ("bmp/bmpsuite/g/rgb24.bmp", False, None),
])
def test_info_shows_the_tools_transparency_and_orientation(tool, relative, transparency, orientation):
    path = corpus_file(relative)
    info = pvimage.info(path)
    assert (info.transparency, info.orientation) == (transparency, orientation)
    printed = json.loads(tool("info", "--json", path))[0]
    assert (printed["transparency"], printed.get("header", {}).get("orientation")) == (transparency, orientation)


def test_info_of_a_container_shows_the_orientation_of_the_jpeg_inside():
    jpeg = with_orientation(pvimage.write(PIXELS, format="jpeg"), 8)
    wrapped = pvimage.wrap(jpeg, pvimage.Container())
    info = pvimage.info(wrapped)
    assert (info.format, info.orientation) == ("QBX", 8)
    assert pvimage.read(wrapped, auto_orient=True).shape == (23, 19, 4)
