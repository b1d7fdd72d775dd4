"""What the module takes as input, checked before it is used: paths with a NUL
byte, buffers before file objects, file objects read to their end whatever
their read() returns, devices and pipes that raise what a file with the same
bytes raises, and max_pixels against what resize= and fit= make."""

import io
import mmap
import os
import socket
import threading

import numpy
import pytest

import pvimage
from conftest import corpus_file

PNG = "png/pngsuite/basn6a08.png"


def test_a_dash_is_the_file_of_that_name_never_a_standard_stream(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    png = corpus_file(PNG).read_bytes()
    (tmp_path / "-").write_bytes(pvimage.wrap(png, pvimage.Container()))
    assert pvimage.info("-").format == "QBX" and pvimage.unwrap("-") == png
    assert pvimage.read("-").shape == (32, 32, 4)
    with pytest.raises(ValueError, match="^cannot write ./-: no extension names the format"):
        pvimage.write(numpy.zeros((2, 2, 4), numpy.uint8), "-")
    pvimage.wrap(png, pvimage.Container(user1=3), "-")
    assert pvimage.info(tmp_path / "-").container.user1 == 3


@pytest.mark.parametrize("call", [
    lambda path: pvimage.read(path),
    lambda path: pvimage.info(path),
    lambda path: pvimage.open(path),
    lambda path: pvimage.unwrap(path),
    lambda path: pvimage.write(numpy.zeros((2, 2, 4), numpy.uint8), path),
    lambda path: pvimage.wrap(corpus_file(PNG).read_bytes(), pvimage.Container(), path),
])
@pytest.mark.parametrize("kind", [str, __import__("pathlib").Path])
def test_a_nul_byte_in_a_path_is_a_value_error(tmp_path, call, kind):
    source = tmp_path / "a.png"
    source.write_bytes(corpus_file(PNG).read_bytes())
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call(kind(str(source) + "\0junk.png"))
    assert sorted(os.listdir(tmp_path)) == ["a.png"]


def test_a_nul_byte_in_a_batch_path_is_a_value_error(tmp_path):
    pvdask = pytest.importorskip("pvimage.dask")
    with pytest.raises(ValueError, match="^embedded null byte$"):
        pvdask.convert(str(tmp_path) + "\0x", tmp_path / "out")
    with pytest.raises(ValueError, match="^embedded null byte$"):
        pvdask.convert(tmp_path, str(tmp_path / "out") + "\0x")


def test_an_mmap_is_a_buffer_used_in_place_and_released_at_close(tmp_path):
    path = tmp_path / "a.png"
    path.write_bytes(corpus_file(PNG).read_bytes())
    expected = pvimage.read(path)
    with open(path, "rb") as file:
        mapped = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    mapped.seek(10)  # a file object would be read from here on
    assert numpy.array_equal(pvimage.read(mapped), expected)
    assert numpy.array_equal(pvimage.read(mapped), expected)
    assert pvimage.unwrap(pvimage.wrap(mapped, pvimage.Container())) == path.read_bytes()
    with pvimage.open(mapped) as anim:
        assert numpy.array_equal(anim.frame(0).pixels, expected)
    mapped.close()  # no BufferError: close() let go of it


def test_a_gif_animation_releases_its_mmap_at_close(tmp_path):
    path = corpus_file("gif/giflib/pic/porsche.gif")
    with open(path, "rb") as file:
        mapped = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    anim = pvimage.open(mapped)
    anim.frame(0)
    anim.close()
    mapped.close()


class Pieces(io.RawIOBase):
    """A binary stream whose read() gives at most `piece` bytes, as `kind`."""

    def __init__(self, data, piece, kind=bytes):
        self._data, self._piece, self._kind, self._at = data, piece, kind, 0

    def readable(self):
        return True

    def read(self, size=-1):
        size = self._piece if size is None or size < 0 else min(size, self._piece)
        got = self._data[self._at:self._at + size]
        self._at += len(got)
        return self._kind(got)


@pytest.mark.parametrize("kind", [bytes, bytearray, memoryview, lambda b: numpy.frombuffer(b, numpy.uint8)])
def test_file_objects_are_read_to_their_end_whatever_bytes_like_object_they_give(kind):
    data = corpus_file(PNG).read_bytes()
    expected = pvimage.read(data)
    assert numpy.array_equal(pvimage.read(Pieces(data, 7, kind)), expected)
    assert pvimage.info(Pieces(data, 1, kind)).width == 32


@pytest.mark.parametrize("returned, message", [
    (None, "read\\(\\) returned None: a non-blocking stream"),
    (42, "read\\(\\) returned int, not bytes"),
    ("text", "not opened in binary mode"),
])
def test_a_file_object_that_gives_no_bytes_says_what_it_gave(returned, message):
    class Odd:
        def read(self, size=-1):
            return returned

    with pytest.raises(TypeError, match=message):
        pvimage.read(Odd())


@pytest.mark.parametrize("relative, piece", [(PNG, 5), ("jpeg/libjpeg-turbo/testorig.jpg", 4096),
                                             ("bmp/bmpsuite/g/rgb24.bmp", 4096)])
def test_a_pipe_and_a_socket_that_deliver_in_small_pieces_give_the_pixels_the_bytes_give(relative, piece):
    data = corpus_file(relative).read_bytes()
    expected = pvimage.read(data)

    def feed(write, close):
        for at in range(0, len(data), piece):
            write(data[at:at + piece])
        close()

    read_end, write_end = os.pipe()
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        writer = os.fdopen(write_end, "wb", buffering=0)
        thread = threading.Thread(target=feed, args=(writer.write, writer.close))
        thread.start()
        assert numpy.array_equal(pvimage.read(pipe), expected)
        thread.join()

    ours, theirs = socket.socketpair()
    with ours, ours.makefile("rb", buffering=0) as stream:
        thread = threading.Thread(target=feed, args=(theirs.sendall, theirs.close))
        thread.start()
        assert numpy.array_equal(pvimage.read(stream), expected)
        thread.join()


@pytest.mark.parametrize("data, error", [
    (b"", pvimage.UnknownFormatError),
    (b"\0" * 64, pvimage.UnknownFormatError),
    (b"hello, this is a text file", pvimage.UnknownFormatError),
])
def test_devices_pipes_and_files_with_the_same_bytes_raise_the_same_kind(tmp_path, data, error):
    path = tmp_path / "file"
    path.write_bytes(data)
    with pytest.raises(error):
        pvimage.read(path)
    read_end, write_end = os.pipe()
    os.write(write_end, data)
    os.close(write_end)
    with pytest.raises(error):
        pvimage.read(f"/dev/fd/{read_end}")
    os.close(read_end)
    with pytest.raises(error):
        pvimage.read(io.BytesIO(data))
    with pytest.raises(error):
        pvimage.read(Pieces(data, 3))


@pytest.mark.parametrize("device", ["/dev/null", "/dev/zero"])
def test_devices_are_unknown_formats_at_once(device):
    if not os.path.exists(device):
        pytest.skip(f"no {device}")
    with pytest.raises(pvimage.UnknownFormatError):
        pvimage.read(device)
    with pytest.raises(pvimage.UnknownFormatError):
        pvimage.unwrap(device)  # read through the host's bounded input, not to the end


def test_a_stream_past_the_ceiling_is_a_limit_error():
    class Endless:
        def __init__(self):
            self.head = corpus_file(PNG).read_bytes()[:8]

        def read(self, size=-1):
            if self.head:
                got, self.head = self.head[:size], self.head[size:]
                return got
            return bytes(min(size, 1 << 24))

    with pytest.raises(pvimage.LimitError, match="more than 1 GiB, the most read from a stream that cannot seek"):
        pvimage.read(Endless())


@pytest.mark.parametrize("settings", [{"resize": "16383x16383"}, {"fit": "16383x16383"}, {"resize": (40, 30)}])
def test_max_pixels_bounds_what_resize_and_fit_make_before_any_work(settings):
    data = corpus_file(PNG).read_bytes()  # 32 x 32
    made = settings.get("resize") or settings.get("fit")
    if settings.get("fit"):
        with pytest.raises(pvimage.LimitError, match="32 x 32 is 1024 pixels, more than max_pixels=1000"):
            pvimage.read(data, max_pixels=1000, **settings)
        assert pvimage.read(data, max_pixels=1024, **settings).shape == (32, 32, 4)  # fit never enlarges
        return
    width, height = map(int, made.split("x")) if isinstance(made, str) else made
    with pytest.raises(pvimage.LimitError, match=f"resized to {width} x {height} it is {width * height} pixels, "
                                                 "more than max_pixels=1024"):
        pvimage.read(data, max_pixels=1024, **settings)
    if width * height < 1 << 20:
        assert pvimage.read(data, max_pixels=width * height, **settings).shape == (height, width, 4)
