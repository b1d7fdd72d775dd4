"""Every error class, each with the host library's reason as its message."""

import io
import re

import numpy
import pytest

import pvimage
from conftest import corpus_file, gif_bytes


def test_the_classes_form_one_family_of_os_errors():
    for error in (pvimage.UnknownFormatError, pvimage.DecodeError, pvimage.EncodeError, pvimage.LimitError):
        assert issubclass(error, pvimage.Error)
    assert issubclass(pvimage.Error, OSError)
    with pytest.raises(OSError) as raised:
        pvimage.read(b"hello, this is a text file")
    assert type(raised.value) is pvimage.UnknownFormatError
    assert (raised.value.errno, str(raised.value)) == (None, "cannot read bytes: not an image this library recognises")


@pytest.mark.parametrize("call, error", [
    (lambda: pvimage.read(b"GIF89a", mode="ARGB"), ValueError),
    (lambda: pvimage.read(42), TypeError),
    (lambda: pvimage.write(numpy.zeros((2, 2, 4), numpy.uint8), format="png", quality=0), ValueError),
])
def test_argument_errors_are_no_os_errors(call, error):
    with pytest.raises(error) as raised:
        call()
    assert not isinstance(raised.value, OSError)


@pytest.mark.parametrize("name, head", [
    ("a WebP file", b"RIFF\x24\0\0\0WEBPVP8 "),
    ("a TIFF file", b"II*\0\x08\0\0\0"),
    ("a HEIF file", b"\0\0\0\x18ftypheic\0\0\0\0mif1heic"),
    ("an AVIF file", b"\0\0\0\x1cftypavif\0\0\0\0avifmif1miaf"),
])
def test_a_format_the_library_does_not_read_is_named_from_bytes_and_streams(name, head):
    data = head + bytes(40)
    for src in (data, io.BytesIO(data)):
        with pytest.raises(pvimage.UnknownFormatError, match=f": {name}, which this library does not read$"):
            pvimage.read(src)


def test_pillows_webp_and_tiff_files_are_named(tmp_path):
    Image = pytest.importorskip("PIL.Image")
    picture = Image.new("RGB", (4, 4), (200, 10, 10))
    for extension, name in ((".tif", "a TIFF file"), (".webp", "a WebP file")):
        path = tmp_path / f"pillow{extension}"
        try:
            picture.save(path)
        except (KeyError, OSError):
            continue  # a Pillow built without this format
        with pytest.raises(pvimage.UnknownFormatError, match=f"^cannot read {path}: {name}, which"):
            pvimage.info(path)


def test_bytes_that_are_no_image_are_an_unknown_format():
    with pytest.raises(pvimage.UnknownFormatError, match="cannot read bytes: not an image this library recognises"):
        pvimage.read(b"hello, this is a text file")
    with pytest.raises(pvimage.UnknownFormatError, match=r"too short to be an image \(3 bytes\)"):
        pvimage.info(b"GIF")


def test_a_truncated_image_is_a_decode_error():
    data = corpus_file("png/pngsuite/basn6a08.png").read_bytes()
    with pytest.raises(pvimage.DecodeError, match="cannot read bytes: "):
        pvimage.read(data[: len(data) // 2])


def test_files_raise_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError, match="no such file or directory"):
        pvimage.read(tmp_path / "missing.png")
    with pytest.raises(IsADirectoryError):
        pvimage.info(tmp_path)
    pixels = pvimage.read(corpus_file("png/pngsuite/basn6a08.png"))
    with pytest.raises(FileNotFoundError):
        pvimage.write(pixels, tmp_path / "no" / "folder.png")


def test_a_frame_out_of_range_is_an_index_error_and_leaves_the_source_usable():
    path = corpus_file("png/pngsuite/basn6a08.png")
    with pytest.raises(IndexError, match=f"^cannot read {path}: there is only frame 0$"):
        pvimage.read(path, frame=2**70)
    # The host's reason, as the tool gives it.
    with pytest.raises(IndexError, match=f"^cannot read {path}: there is only frame 0$"):
        pvimage.read(path, frame=1)
    with pytest.raises(IndexError):
        pvimage.read(path, frame=-1)
    with pvimage.open(path) as anim:
        with pytest.raises(IndexError):
            anim.frame(1)
        assert anim.frame(0).pixels.shape == (32, 32, 4)


@pytest.mark.parametrize("frame, error, message", [
    (True, TypeError, "a frame index is an integer, not bool"),
    (1.0, TypeError, "a frame index is an integer, not float"),
    (2**70, IndexError, "there is no frame 1180591620717411303424 (the image has 5)"),
    (-1, IndexError, "there is no frame -1 (the image has 5)"),
    (5, IndexError, "there is no frame 5 (the image has 5)"),
])
def test_frame_indices_are_integers_the_image_has(tmp_path, frame, error, message):
    path = tmp_path / "five.gif"
    path.write_bytes(gif_bytes(5, 10))
    with pytest.raises(error, match=re.escape(message)):
        pvimage.read(path, frame=frame)
    with pvimage.open(path) as anim:
        with pytest.raises(error, match=re.escape(message)):
            anim.frame(frame)
        assert numpy.array_equal(anim.frame(numpy.int8(1)).pixels, pvimage.read(path, frame=numpy.uint64(1)))


@pytest.mark.parametrize("array, error", [
    ("not an array", TypeError),
    (__import__("numpy").zeros((4, 4, 4), "float32"), TypeError),
    (__import__("numpy").zeros((4, 4, 2), "uint8"), ValueError),
    (__import__("numpy").zeros((4,), "uint8"), ValueError),
    (__import__("numpy").zeros((0, 4, 4), "uint8"), ValueError),
    (__import__("numpy").zeros((1, 16384, 4), "uint8"), ValueError),
])
def test_arrays_the_writer_cannot_take(array, error):
    with pytest.raises(error):
        pvimage.write(array, format="png")


@pytest.mark.parametrize("kwargs", [{"format": "tiff"}, {"mode": "ARGB"}, {}])
def test_bad_write_arguments_are_value_errors(kwargs):
    with pytest.raises(ValueError):
        pvimage.write(__import__("numpy").zeros((2, 2, 4), "uint8"), **kwargs)


@pytest.mark.parametrize("name", ["a.xyz", "a.webp", "a.raw", "a.raw.qbx"])
def test_an_extension_write_does_not_take_is_a_value_error_listing_those_it_takes(tmp_path, name):
    extension = name.split(".")[1]
    with pytest.raises(ValueError, match=re.escape(
            f"cannot write {tmp_path / name}: unknown extension .{extension} (known: .png, .jpg, .jpeg, .bmp, .qbx)")):
        pvimage.write(numpy.zeros((2, 2, 4), "uint8"), tmp_path / name)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("name, format", [("a.png", "PNG"), ("a.jpg", "JPEG"), ("a.JPEG", "JPEG"), ("a.bmp", "BMP"),
                                          ("a.qbx", "QBX"), ("a.jpeg.qbx", "QBX")])
def test_every_extension_the_message_lists_is_written(tmp_path, name, format):
    pvimage.write(numpy.full((2, 2, 4), 255, "uint8"), tmp_path / name)
    assert pvimage.info(tmp_path / name).format == format


def test_a_format_write_does_not_take_lists_those_it_takes():
    with pytest.raises(ValueError, match=re.escape("format= is 'png', 'jpeg', 'jpg' or 'bmp', not 'tiff'")):
        pvimage.write(numpy.zeros((2, 2, 4), "uint8"), format="tiff")
