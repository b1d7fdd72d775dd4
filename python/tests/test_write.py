"""Writing: round trips through every format and array layout, files and
containers."""

import dataclasses
import re
import warnings

import numpy
import pytest

import pvimage
from conftest import corpus_file, run_tool

RNG = numpy.random.default_rng(7)
RGBA = RNG.integers(0, 256, (19, 23, 4), dtype=numpy.uint8)


def opaque(pixels):
    out = pixels.copy()
    out[..., 3] = 255
    return out


@pytest.mark.parametrize("array, mode, expected", [
    (RGBA, "RGBA", RGBA),
    (RGBA, "BGRA", RGBA[..., [2, 1, 0, 3]]),
    (RGBA[..., :3], "RGBA", opaque(RGBA)),
    (RGBA[..., 0], "RGBA", opaque(numpy.repeat(RGBA[..., :1], 4, axis=2))),
    (RGBA[::-1, ::2], "RGBA", RGBA[::-1, ::2]),  # negative and wide strides
    (numpy.asfortranarray(RGBA), "RGBA", RGBA),
], ids=["rgba", "bgra", "rgb", "grey", "strided", "fortran"])
def test_png_round_trips_every_layout(array, mode, expected):
    assert numpy.array_equal(pvimage.read(pvimage.write(array, format="png", mode=mode)), expected)


@pytest.mark.parametrize("width", range(1, 40))
def test_packed_rows_of_every_width_are_written_as_the_strided_ones(width):
    # Around the 16 bytes the packing takes at a time, and its tail.
    pixels = RNG.integers(0, 256, (3, width, 4), dtype=numpy.uint8)
    rgb, grey = numpy.ascontiguousarray(pixels[..., :3]), numpy.ascontiguousarray(pixels[..., 0])
    cases = [(pixels, "RGBA", pixels), (pixels, "BGRA", pixels[..., [2, 1, 0, 3]]), (rgb, "RGBA", opaque(pixels)),
             (rgb, "BGRA", opaque(pixels[..., [2, 1, 0, 3]])),
             (grey, "RGBA", opaque(numpy.repeat(pixels[..., :1], 4, axis=2)))]
    for array, mode, expected in cases:
        assert numpy.array_equal(pvimage.read(pvimage.write(array, format="png", mode=mode)), expected), \
            (array.shape, mode)


@pytest.mark.parametrize("colours, translucent, depth", [(2, False, 1), (16, True, 4), (200, True, 8)])
def test_few_colours_are_written_as_a_palette_and_read_back_exactly(colours, translucent, depth):
    table = RNG.integers(0, 256, (colours, 4), dtype=numpy.uint8)
    table[:, 3] = numpy.where(numpy.arange(colours) % 2 == 1, table[:, 3] // 2, 255) if translucent else 255
    pixels = table[RNG.integers(0, colours, (40, 50))]
    png = pvimage.write(pixels, format="png")
    header = pvimage.info(png).header
    assert (header["colourType"], header["bitDepth"]) == (3, depth)
    assert numpy.array_equal(pvimage.read(png), pixels)


def test_a_padded_bgra_array_is_written_with_its_stride_as_the_pitch():
    wide = numpy.zeros((19, 30, 4), numpy.uint8)
    wide[:, :23] = RGBA
    view = wide[:, :23]
    assert not view.flags.c_contiguous
    assert numpy.array_equal(pvimage.read(pvimage.write(view, format="png", mode="BGRA"), mode="BGRA"), RGBA)


def test_files_get_the_format_of_their_extension(tmp_path):
    for name, expected in [("a.png", "PNG"), ("a.JPG", "JPEG"), ("a.jpeg", "JPEG"), ("a.bmp", "BMP"),
                           ("a.png.qbx", "QBX")]:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", pvimage.LostAlphaWarning)  # JPEG and BMP drop RGBA's alpha
            assert pvimage.write(RGBA, tmp_path / name) is None
        assert pvimage.info(tmp_path / name).format == expected
    assert numpy.array_equal(pvimage.read(tmp_path / "a.bmp"), opaque(RGBA))  # BMP reads back opaque
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.JPG", "a.bmp", "a.jpeg", "a.png", "a.png.qbx"]


def test_jpeg_keeps_the_picture_close():
    smooth = numpy.zeros((64, 64, 3), numpy.uint8)
    smooth[..., 0] = numpy.arange(64)[None, :] * 4
    back = pvimage.read(pvimage.write(smooth, format="jpeg"))
    assert back.shape == (64, 64, 4) and numpy.abs(back[..., :3].astype(int) - smooth).mean() < 4


def test_a_write_replaces_a_file_whole(tmp_path):
    target = tmp_path / "a.png"
    target.write_bytes(b"old")
    pvimage.write(RGBA, target)
    assert numpy.array_equal(pvimage.read(target), RGBA)
    assert [p.name for p in tmp_path.iterdir()] == ["a.png"]  # no temporary file left


CONTAINER = pvimage.Container(nine=(1, 2, 3, 4), key=b"\x01\x02\x03\x04", rects=((0, 0, 8, 8), (8, 8, 16, 16)),
                              user1=5, user2=65535, delay=150, chunks=b"ABCD\x0c\x00\x00\x00wxyz")


def test_containers_round_trip(tmp_path):
    data = pvimage.write(RGBA, format="png", container=CONTAINER)
    info = pvimage.info(data)
    # Its delay makes the two rectangles the frames, as the tool counts them.
    assert info.format == "QBX" and info.container == CONTAINER and info.n_frames == 2
    assert (info.frame_starts, info.delays) == ((0, 1.5), (150, 150))
    assert numpy.array_equal(pvimage.read(data), RGBA[0:8, 0:8])
    assert numpy.array_equal(pvimage.read(data, frame=1), RGBA[8:16, 8:16])
    still = pvimage.write(RGBA, format="png", container=dataclasses.replace(CONTAINER, delay=0))
    assert pvimage.info(still).n_frames == 1 and numpy.array_equal(pvimage.read(still), RGBA)
    png = pvimage.unwrap(data)
    assert pvimage.info(png).format == "PNG"
    assert pvimage.wrap(png, CONTAINER) == data
    pvimage.wrap(png, CONTAINER, tmp_path / "w.qbx")
    assert (tmp_path / "w.qbx").read_bytes() == data
    assert pvimage.unwrap(tmp_path / "w.qbx") == png


@pytest.mark.parametrize("kwargs, error, message", [
    ({"nine": (1, 2, 3)}, ValueError, "nine wants four numbers L,T,R,B, not '1,2,3'"),
    ({"key": b"abc"}, ValueError, "key= is four bytes"),
    ({"user1": 70000}, ValueError, "user1 wants a whole number from 0 to 65535, not '70000'"),
    ({"delay": -1}, ValueError, "delay wants a whole number from 0 to 65535, not '-1'"),
    ({"rects": ((0, 0, 1),)}, ValueError, "rects wants four numbers L,T,R,B, not '0,0,1'"),
    ({"rects": ((0, 0, 1, 65536),)}, ValueError, "rects wants a whole number from 0 to 65535, not '65536'"),
    ({"rects": (0, 0, 1, 1)}, TypeError, "rects= takes (left, top, right, bottom) integers, not 0"),
    ({"user2": True}, TypeError, "user2= is an integer, not bool"),
    ({"delay": 1.5}, TypeError, "delay= is an integer, not float"),
    ({"nine": "1,2,3,4"}, TypeError, "nine= takes (left, top, right, bottom) integers, not '1,2,3,4'"),
])
def test_container_values_are_checked_as_the_tools_options(kwargs, error, message):
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        pvimage.Container(**kwargs)


def test_container_values_take_numpy_integers():
    c = pvimage.Container(nine=numpy.array([1, 2, 3, 4]), rects=[(numpy.uint16(0), 0, 2, 2)], user1=numpy.int64(5),
                          delay=numpy.int32(100))
    assert (c.nine, c.rects, c.user1, c.delay) == ((1, 2, 3, 4), ((0, 0, 2, 2),), 5, 100)
    assert all(type(v) is int for v in c.nine + c.rects[0] + (c.user1, c.delay))


@pytest.mark.parametrize("chunks, match", [
    (b"ABCD\x20\x00\x00\x00", "no whole chunk"),
    (b"AC\x00\x00\x0a\x00\x00\x00\x01\x00", "metadata"),
])
def test_chunks_must_be_whole_and_not_metadata(chunks, match):
    with pytest.raises(ValueError, match=match):
        pvimage.write(RGBA, format="png", container=pvimage.Container(chunks=chunks))


def test_metadata_beyond_what_readers_accept_is_refused():
    many = pvimage.Container(rects=((0, 0, 1, 1),) * 3000)
    with pytest.raises(ValueError, match="readers accept at most 16383"):
        pvimage.write(RGBA, format="png", container=many)


def test_unwrap_refuses_what_is_no_container():
    with pytest.raises(pvimage.UnknownFormatError, match="not a QBX container"):
        pvimage.unwrap(corpus_file("png/pngsuite/basn6a08.png"))


@pytest.mark.parametrize("extension", ["jpg", "bmp"])
def test_transparent_pixels_in_a_format_that_loses_them_warn_as_the_tool_warns(tmp_path, extension):
    pixels = RGBA.copy()
    pixels[0, 0, 3] = 0
    pvimage.write(pixels, tmp_path / "clear.png")
    done = run_tool("convert", tmp_path / "clear.png", tmp_path / f"tool.{extension}")
    assert done.returncode == 0
    tools = done.stderr.removeprefix(f"pvimage: warning: {tmp_path / 'clear.png'}").rstrip("\n")
    with pytest.warns(pvimage.LostAlphaWarning) as caught:
        pvimage.write(pixels, tmp_path / f"module.{extension}")
        pvimage.write(pixels, format="jpeg" if extension == "jpg" else extension)
    assert [str(w.message) for w in caught] == [f"the array{tools}"] * 2
    assert caught[0].filename == __file__ and issubclass(pvimage.LostAlphaWarning, UserWarning)


@pytest.mark.parametrize("array", [opaque(RGBA), RGBA[..., :3], RGBA[..., 0]], ids=["opaque", "rgb", "grey"])
def test_opaque_pixels_and_png_say_nothing_of_alpha(tmp_path, array):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pvimage.write(array, tmp_path / "a.jpg")
        pvimage.write(array, tmp_path / "a.bmp")
        pvimage.write(RGBA, tmp_path / "a.png")
