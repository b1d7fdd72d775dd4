"""Writing into binary file objects, as Pillow's save(fp, format=) does: BytesIO, an open file, a socket; the bytes
are write()'s bytes for the same arguments, however the object takes them (short writes, a write() that counts
nothing), and what is no binary file object is refused before anything is encoded."""

import errno
import io
import os
import socket
import threading

import numpy
import pytest

import pvimage

PIXELS = numpy.random.default_rng(41).integers(0, 256, (21, 17, 4), dtype=numpy.uint8)
PIXELS[..., 3] = 255


class Short(io.RawIOBase):
    """A raw stream that takes at most `piece` bytes a call."""

    def __init__(self, piece):
        self.piece, self.taken = piece, bytearray()

    def writable(self):
        return True

    def write(self, data):
        got = bytes(data[:self.piece])
        self.taken += got
        return len(got)


class Uncounted:
    """A writer that takes everything and returns None, as many writers do."""

    def __init__(self):
        self.parts = []

    def write(self, data):
        self.parts.append(data)


@pytest.mark.parametrize("format", ["png", "jpeg", "bmp"])
def test_a_bytes_io_gets_the_bytes_write_returns(format):
    into = io.BytesIO()
    assert pvimage.write(PIXELS, into, format=format, quality=80 if format == "jpeg" else None) is None
    assert into.getvalue() == pvimage.write(PIXELS, format=format, quality=80 if format == "jpeg" else None)


def test_an_open_file_is_written_in_the_format_its_name_names_or_format_says(tmp_path):
    with open(tmp_path / "a.jpg", "wb") as file:
        pvimage.write(PIXELS, file)
    assert (tmp_path / "a.jpg").read_bytes() == pvimage.write(PIXELS, format="jpeg")
    with open(tmp_path / "a.jpg", "wb") as file:
        pvimage.write(PIXELS, file, format="png")
    assert pvimage.info(tmp_path / "a.jpg").format == "PNG"
    with open(tmp_path / "icon.png.qbx", "wb") as file:
        pvimage.write(PIXELS, file, container=pvimage.Container(user1=9))
    assert pvimage.info(tmp_path / "icon.png.qbx").container.user1 == 9
    with open(tmp_path / "a.webp", "wb") as file, pytest.raises(ValueError, match="unknown extension .webp"):
        pvimage.write(PIXELS, file)


def test_a_socket_gets_every_byte_in_pieces():
    expected = pvimage.write(PIXELS, format="png", compression=0)
    ours, theirs = socket.socketpair()
    theirs.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    received = bytearray()

    def receive():
        while True:
            got = theirs.recv(1000)
            if not got:
                return
            received.extend(got)

    thread = threading.Thread(target=receive)
    thread.start()
    with ours, ours.makefile("wb", buffering=0) as stream:
        pvimage.write(PIXELS, stream, format="png", compression=0)
    thread.join()
    theirs.close()
    assert bytes(received) == expected


@pytest.mark.parametrize("make, taken", [(lambda: Short(7), lambda f: bytes(f.taken)),
                                         (Uncounted, lambda f: b"".join(f.parts))])
def test_short_writes_are_continued_and_an_uncounted_write_takes_all(make, taken):
    file = make()
    pvimage.write(PIXELS, file, format="bmp")
    assert taken(file) == pvimage.write(PIXELS, format="bmp")


def test_a_full_non_blocking_raw_stream_raises_blocking_io_error_saying_how_much_went():
    class Full(Short):
        def write(self, data):
            return None if self.taken else super().write(data)

    with pytest.raises(BlockingIOError) as raised:
        pvimage.write(PIXELS, Full(100), format="bmp")
    assert (raised.value.errno, raised.value.characters_written) == (errno.EAGAIN, 100)


@pytest.mark.parametrize("returned, error, message", [
    (0, OSError, "says it took 0"),
    (10**6, OSError, "says it took 1000000"),
    (-1, OSError, "says it took -1"),
    ("all", TypeError, "returned str, not a count of bytes"),
    (True, TypeError, "returned bool, not a count of bytes"),
])
def test_a_write_that_says_something_impossible_is_refused(returned, error, message):
    class Odd:
        def write(self, data):
            return returned

    with pytest.raises(error, match=message):
        pvimage.write(PIXELS, Odd(), format="png")


@pytest.mark.parametrize("make, message", [
    (lambda: 42, "dst is a path, a binary file object or None, not int"),
    (socket.socket, "dst is a path, a binary file object or None, not socket"),  # its makefile("wb") is one
    (io.StringIO, "not opened in binary mode"),
], ids=["int", "socket", "text"])
def test_what_is_no_binary_file_object_is_a_type_error(make, message):
    dst = make()
    try:
        with pytest.raises(TypeError, match=message):
            pvimage.write(PIXELS, dst, format="png")
    finally:
        if isinstance(dst, socket.socket):
            dst.close()


def test_a_file_object_without_a_name_needs_a_format():
    with pytest.raises(ValueError, match=r"writing to a file object needs format= \(its name names no format\)"):
        pvimage.write(PIXELS, io.BytesIO())
    read_end, write_end = os.pipe()
    with os.fdopen(write_end, "wb") as pipe, pytest.raises(ValueError, match="needs format="):
        pvimage.write(PIXELS, pipe)  # its name is the descriptor's number
    os.close(read_end)
