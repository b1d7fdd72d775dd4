"""Failures through both faces: each fixture given to the tool and to the module fails for the same reason, in the
same words (the host library's), and every image counts the same frames with the same timeline. The tool's line
is "pvimage: " and the reason; the module raises it."""

import json
import struct

import numpy
import pytest

import pvimage
from conftest import gif_bytes, run_tool

PIXELS = numpy.random.default_rng(29).integers(0, 256, (8, 8, 4), dtype=numpy.uint8)


def bmp_header(width, height, bits=24):
    """A BMP's 54 bytes of headers, without its pixels."""
    return b"BM" + struct.pack("<IIIIiiHHIIiiII", 54, 0, 54, 40, width, height, 1, bits, 0, 0, 0, 0, 0, 0)


@pytest.fixture
def fixtures(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    pvimage.write(PIXELS, "still.png")
    (tmp_path / "cut.png").write_bytes((tmp_path / "still.png").read_bytes()[:60])
    (tmp_path / "anim.gif").write_bytes(gif_bytes(3, 10))
    rects = pvimage.Container(rects=((0, 0, 4, 4), (2, 2, 8, 6)), delay=150)
    pvimage.write(PIXELS, "rects.png.qbx", container=rects)
    pvimage.write(PIXELS, "plain.png.qbx", container=pvimage.Container(rects=((0, 0, 4, 4),)))
    (tmp_path / "notes.txt").write_bytes(b"hello, this is a text file")
    (tmp_path / "short.gif").write_bytes(b"GIF")
    (tmp_path / "wide.bmp").write_bytes(bmp_header(20000, 50))
    (tmp_path / "screen.gif").write_bytes(gif_bytes(1, 10, width=5000, height=5000))
    text = b"hello, this is a text file"
    (tmp_path / "photo.webp").write_bytes(b"RIFF\x24\0\0\0WEBPVP8 " + text)
    (tmp_path / "scan.tif").write_bytes(b"MM\0*\0\0\0\x08" + text)
    (tmp_path / "big.tif").write_bytes(b"II+\0\x08\0\0\0" + text)
    (tmp_path / "phone.heic").write_bytes(b"\0\0\0\x18ftypheic\0\0\0\0mif1heic" + text)
    (tmp_path / "photo.avif").write_bytes(b"\0\0\0\x1cftypavif\0\0\0\0avifmif1miaf" + text)
    (tmp_path / "wraps.webp.qbx").write_bytes(b"QBX\0" + bytes(16) + (tmp_path / "photo.webp").read_bytes())
    return tmp_path


# (file, frame, the module's exception, the reason after "cannot read FILE: ")
FAILURES = [
    ("notes.txt", 0, pvimage.UnknownFormatError, "not an image this library recognises"),
    ("short.gif", 0, pvimage.UnknownFormatError, "too short to be an image (3 bytes)"),
    ("photo.webp", 0, pvimage.UnknownFormatError, "a WebP file, which this library does not read"),
    ("scan.tif", 0, pvimage.UnknownFormatError, "a TIFF file, which this library does not read"),
    ("big.tif", 0, pvimage.UnknownFormatError, "a TIFF file, which this library does not read"),
    ("phone.heic", 0, pvimage.UnknownFormatError, "a HEIF file, which this library does not read"),
    ("photo.avif", 0, pvimage.UnknownFormatError, "an AVIF file, which this library does not read"),
    ("wraps.webp.qbx", 0, pvimage.UnknownFormatError,
     "the embedded image is a WebP file, which this library does not read"),
    ("cut.png", 0, pvimage.DecodeError, "damaged or truncated data"),
    ("anim.gif", 3, IndexError, "there is no frame 3 (the image has 3)"),
    ("still.png", 1, IndexError, "there is only frame 0"),
    ("rects.png.qbx", 2, IndexError, "there is no frame 2 (the image has 2)"),
    ("plain.png.qbx", 1, IndexError, "there is only frame 0"),
    ("wide.bmp", 0, pvimage.LimitError, "20000 x 50: sides above 16383 are not decoded"),
    ("screen.gif", 0, pvimage.LimitError, "5000 x 5000: GIF screens above 4096 x 4096 are not decoded"),
]


@pytest.mark.parametrize("name, frame, error, reason", FAILURES, ids=[f"{f[0]}-{f[1]}" for f in FAILURES])
def test_a_failure_has_one_reason_through_the_tool_and_the_module(fixtures, name, frame, error, reason):
    done = run_tool("convert", "--frame", frame, name, "out.raw")
    assert (done.returncode, done.stderr) == (1, f"pvimage: cannot read {name}: {reason}\n")
    with pytest.raises(error) as raised:
        pvimage.read(name, frame=frame, max_pixels=None)
    assert f"pvimage: {raised.value}\n" == done.stderr
    assert not (fixtures / "out.raw").exists()


@pytest.mark.parametrize("name", ["still.png", "anim.gif", "rects.png.qbx", "plain.png.qbx", "wide.bmp"])
def test_an_image_has_one_timeline_through_the_tool_and_the_module(fixtures, name):
    printed = json.loads(run_tool("info", "--json", name).stdout)[0]
    info = pvimage.info(name)
    assert info.n_frames == printed["frames"]
    timeline = (printed.get("keyFrameTimes", [0]), printed.get("delays", [0]), printed.get("length", 0))
    assert (list(round(t * 100) for t in info.frame_starts), list(info.delays), round(info.duration * 100)) == \
        timeline
    if "notDecoded" not in printed:
        with pvimage.open(name) as anim:
            assert (anim.n_frames, anim.frame_starts, anim.frame_durations) == \
                (info.n_frames, info.frame_starts, info.frame_durations)


@pytest.mark.parametrize("name", ["still.png", "anim.gif", "rects.png.qbx"])
def test_every_frame_has_the_tools_pixels(fixtures, name):
    with pvimage.open(name, mode="BGRA") as anim:
        for i in range(anim.n_frames):
            assert run_tool("convert", "--frame", i, name, f"frame{i}.raw").returncode == 0
            expected = (fixtures / f"frame{i}.raw").read_bytes()
            assert pvimage.read(name, frame=i, mode="BGRA").tobytes() == expected
            assert anim.frame(i).pixels.tobytes() == expected
            assert anim.at(anim.frame_starts[i]).pixels.tobytes() == expected
