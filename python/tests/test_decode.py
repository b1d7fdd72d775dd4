"""Decoding: pixels equal the C decode from every kind of source; the frame
checks, the limit and the out= buffer."""

import io
import struct

import numpy
import pytest

import pvimage
from conftest import corpus_file

# One or two real files of each format.
FILES = [
    "png/pngsuite/basn6a08.png",
    "png/pngsuite/basi3p02.png",
    "jpeg/libjpeg-turbo/testorig.jpg",
    "jpeg/libjpeg-turbo/testimgint.jpg",
    "bmp/bmpsuite/g/rgb24.bmp",
    "bmp/bmpsuite/g/pal8rle.bmp",
    "gif/giflib/pic/porsche.gif",
]


def sources(path):
    """The same file as a path, a pathlib path, bytes, a bytearray, a memoryview and a file object."""
    data = path.read_bytes()
    return {"str": str(path), "pathlib": path, "bytes": data, "bytearray": bytearray(data),
            "memoryview": memoryview(data), "file": io.BytesIO(data), "open file": open(path, "rb")}


@pytest.mark.parametrize("relative", FILES)
def test_pixels_equal_the_c_decode_from_every_source(relative, tool_decode):
    path = corpus_file(relative)
    reference = tool_decode(path)
    rgba = reference[..., [2, 1, 0, 3]]
    for kind, src in sources(path).items():
        assert numpy.array_equal(pvimage.read(src, mode="BGRA"), reference), kind
    for kind, src in sources(path).items():
        assert numpy.array_equal(pvimage.read(src), rgba), kind


def test_a_container_decodes_its_embedded_image(tmp_path, tool_decode):
    png = corpus_file("png/pngsuite/basn6a08.png")
    qbx = pvimage.wrap(png, pvimage.Container(user1=7))
    assert pvimage.info(qbx).format == "QBX"
    (tmp_path / "x.qbx").write_bytes(qbx)
    assert numpy.array_equal(pvimage.read(qbx, mode="BGRA"), tool_decode(tmp_path / "x.qbx"))
    assert numpy.array_equal(pvimage.read(qbx), pvimage.read(png))


def test_gif_frames_equal_the_c_decode(tool_decode):
    path = corpus_file("gif/image-gif/tests/samples/moon_impact.gif")
    for frame in (0, 5, 13):
        assert numpy.array_equal(pvimage.read(path, frame=frame, mode="BGRA"), tool_decode(path, frame))


def test_out_receives_the_pixels():
    path = corpus_file("png/pngsuite/basn6a08.png")
    out = numpy.zeros((32, 32, 4), numpy.uint8)
    assert pvimage.read(path, out=out) is out
    assert numpy.array_equal(out, pvimage.read(path))


def test_rows_a_cut_file_never_delivers_are_transparent_black():
    # A 24-bit bottom-up BMP of 8 x 8 cut after 3 rows: the 3 bottom rows arrive.
    width, height = 8, 8
    row = bytes([10, 20, 30]) * width
    header = (b"BM" + struct.pack("<IHHI", 54 + len(row) * height, 0, 0, 54)
              + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0))
    cut = header + row * 3
    assert pvimage.info(cut).transparency
    leftovers = numpy.full((height, width, 4), 0xAB, numpy.uint8)
    with pytest.warns(pvimage.TruncatedImageWarning, match="^bytes: truncated: 3 of 8 rows$"):
        decoded = [pvimage.read(cut, mode="BGRA"), pvimage.read(cut, mode="BGRA", out=leftovers)]
    for pixels in decoded:
        assert not pixels[:5].any()
        assert (pixels[5:] == [10, 20, 30, 255]).all()


@pytest.mark.parametrize("out, error", [
    (numpy.zeros((32, 31, 4), numpy.uint8), ValueError),
    (numpy.zeros((32, 32, 4), numpy.float32), ValueError),
    (numpy.zeros((32, 64, 4), numpy.uint8)[:, ::2], ValueError),
    ([0] * 4096, TypeError),
])
def test_an_unfit_out_is_refused(out, error):
    with pytest.raises(error):
        pvimage.read(corpus_file("png/pngsuite/basn6a08.png"), out=out)


def test_the_pixel_limit_is_checked_after_the_header():
    path = corpus_file("jpeg/libjpeg-turbo/testorig.jpg")
    info = pvimage.info(path)
    with pytest.raises(pvimage.LimitError, match="max_pixels"):
        pvimage.read(path, max_pixels=info.width * info.height - 1)
    with pytest.raises(pvimage.LimitError):
        pvimage.open(path, max_pixels=100)
    assert pvimage.read(path, max_pixels=info.width * info.height).shape == (info.height, info.width, 4)
    assert pvimage.read(path, max_pixels=None).shape == (info.height, info.width, 4)
    assert pvimage.MAX_PIXELS == 178_956_970


def test_a_screen_beyond_the_library_is_a_limit_error():
    # A GIF whose header is sound but whose 5000 x 10 screen the library does not draw.
    gif = (b"GIF89a" + struct.pack("<HH", 5000, 10) + b"\0\0\0" + b"," + struct.pack("<HHHH", 0, 0, 1, 1)
           + b"\0\2\2\x44\1\0;")
    assert pvimage.info(gif).width == 5000
    with pytest.raises(pvimage.LimitError, match="GIF screens above 4096 x 4096 are not decoded"):
        pvimage.read(gif, max_pixels=None)
    with pytest.raises(pvimage.LimitError):
        pvimage.open(gif, max_pixels=None)


def test_info_describes_a_still_image_and_an_animation():
    png = pvimage.info(corpus_file("png/pngsuite/basn6a08.png"))
    assert (png.format, png.width, png.height, png.has_alpha, png.n_frames, png.is_animated) == \
        ("PNG", 32, 32, True, 1, False)
    assert png.frame_starts == (0.0,) and png.duration == 0 and png.loop_count is None
    assert png.header["bitDepth"] == 8 and png.container is None
    gif = pvimage.info(corpus_file("gif/image-gif/tests/samples/moon_impact.gif"))
    assert gif.format == "GIF" and gif.is_animated and gif.n_frames == len(gif.delays)
    assert sum(gif.delays) / 100 == pytest.approx(gif.duration)
    assert gif.frame_durations == tuple(d / 100 for d in gif.delays)
    assert gif.frame_starts[1] == gif.delays[0] / 100
    assert gif.loop_count == gif.header["loopCount"]
    with pytest.raises(Exception):
        gif.width = 1  # frozen
