"""pvImage for Python: BMP, JPEG, PNG, GIF and QBX images as numpy arrays.

    import pvimage
    pixels = pvimage.read("photo.jpg")            # (H, W, 4) uint8, RGBA
    print(pvimage.info("anim.gif").frame_durations)
    with pvimage.open("anim.gif") as anim:
        for frame in anim:                          # one canvas, whatever the length
            use(frame.pixels)
    pvimage.write(pixels, "copy.png")

Sources (``src``) are a path (``str`` or ``os.PathLike``, opened in C), any
object with the buffer protocol (bytes, bytearray, memoryview, mmap, numpy
arrays: read in C where they are, not copied) or a binary file object (read
whole first, to the end its read() gives). write() takes a path, a binary
file object or nothing (it then returns the bytes). Times are in seconds
(floats), except ``ImageInfo.delays``, which shows the file's own
hundredths. Every decode, encode and pixel swap runs with the GIL released.
Errors are pvimage.Error (an OSError) and its subclasses; cut files and
lost alpha warn (TruncatedImageWarning, LostAlphaWarning).
"""

import errno
import io
import operator
import os
import warnings
from collections import namedtuple
from dataclasses import dataclass

from . import _pvimage

#: The Python package's version; its API changes are listed in docs/python.md.
__version__ = _pvimage.__version__
#: The version of the pvImage library (and of the host library, the pvimage
#: tool and the Debian packages) the module was built with.
LIBRARY_VERSION = _pvimage.LIBRARY_VERSION

#: The default pixel limit of read() and open(): width x height above this
#: raises LimitError before anything is allocated (the same threshold as
#: Pillow's decompression-bomb error). ``max_pixels=None`` turns it off.
MAX_PIXELS = 178_956_970

_MODES = ("RGBA", "BGRA")
_FORMATS = {"png": _pvimage.FORMAT_PNG, "jpeg": _pvimage.FORMAT_JPEG, "jpg": _pvimage.FORMAT_JPEG,
            "bmp": _pvimage.FORMAT_BMP}


class Error(OSError):
    """An image could not be read or written. The message is the reason the
    host library works out, as the pvimage tool prints it. An OSError, as
    Pillow's UnidentifiedImageError is, so that ``except OSError`` catches
    it; wrong arguments raise ValueError and TypeError instead."""


class UnknownFormatError(Error):
    """The bytes are no image the library recognises."""


class DecodeError(Error):
    """The image is damaged, truncated, or uses what the library does not decode."""


class EncodeError(Error):
    """The encoder refused the picture."""


class TruncatedImageWarning(UserWarning):
    """The file ends before the pixels of the frame read have all arrived:
    the rows that arrived are decoded, the rest is transparent black. The
    message is the tool's warning: "a.bmp: truncated: 31 of 64 rows".
    ``strict=True`` raises DecodeError instead."""


class LostAlphaWarning(UserWarning):
    """write() was given transparent pixels for a format that loses them, as
    the tool warns: JPEG has no alpha ("the array has transparent pixels:
    JPEG has no alpha, so they turn opaque"), and a BMP keeps the alpha
    bytes but the library reads every BMP back opaque."""


class LimitError(Error):
    """The image is larger than a limit: ``max_pixels``, the library's sides
    (16383; GIF screens 4096) or the input size."""


@dataclass(frozen=True)
class Container:
    """QBX container metadata.

    ``nine``: nine-grid margins (left, top, right, bottom) in pixels;
    ``key``: four bytes carried unchanged; ``rects``: rectangles of the image
    as (left, top, right, bottom); ``user1``, ``user2``: host values 0 to
    65535; ``delay``: the rectangles' frame delay (0: none; readers raise
    values below 100 to 100); ``chunks``: opaque chunks as stored, each a
    four-byte tag, its whole length (little-endian, header included) and its
    body.
    """

    nine: tuple = (0, 0, 0, 0)
    key: bytes = b"\0\0\0\0"
    rects: tuple = ()
    user1: int = 0
    user2: int = 0
    delay: int = 0
    chunks: bytes = b""

    def __post_init__(self):
        # The numbers are checked by the host, as the tool's --nine, --uv,
        # --user1, --user2 and --delay.
        numbers = _pvimage.container_numbers(self.nine, self.rects, self.user1, self.user2, self.delay)
        for name, value in zip(("nine", "rects", "user1", "user2", "delay"), numbers):
            object.__setattr__(self, name, value)
        object.__setattr__(self, "key", bytes(self.key))
        object.__setattr__(self, "chunks", bytes(self.chunks))
        if len(self.key) != 4:
            raise ValueError("key= is four bytes")

    def _info(self):
        return _pvimage.ContainerInfo(self.nine, self.key, self.rects, self.user1, self.user2, self.delay,
                                      self.chunks)


@dataclass(frozen=True)
class ImageInfo:
    """What an image's header says. Times are seconds; ``delays`` are the
    file's hundredths. A still image has ``n_frames`` 1; a container whose
    ``delay`` makes its rectangles an animation has one frame per rectangle,
    ``delay`` apart, as the tool counts them (any other container is one
    frame). ``loop_count`` is the file's value (0: forever, N:
    repeats), None when the file has none. ``header`` holds the header facts
    ``pvimage info`` prints.

    ``has_alpha`` is the library's flag (a PNG colour type with alpha);
    ``transparency`` says whether the decoded pixels can be transparent at
    all (also through a PNG tRNS chunk, a GIF's transparent index or disposal
    to the background, or pixels a file leaves undrawn). ``orientation`` is
    the EXIF orientation (1-8), None without one.

    What the file carries beside its pixels, as bytes or None: ``icc_profile``
    (the whole ICC profile), ``exif`` (the EXIF block, with the ``Exif\\0\\0``
    head that Pillow's ``info["exif"]`` has; EXIF may say where a photo was
    taken, in its GPS tags) and ``xmp`` (the XMP packet); ``density`` is
    ``(x, y, unit)`` with unit "dots per inch", "dots per centimetre" or
    "dots per metre", None when the file states none. A block that is damaged
    or too large is None, and ``header["metadataLeftOut"]`` says why.

    ``truncated`` says what the file's early end leaves out, as ``pvimage info``
    says it ("31 of 64 rows"; for a GIF, whose rows are compressed, "frame 2
    ends early; the rows that arrived of its 480 are drawn"), None when the
    file is whole or nothing can tell before decoding."""

    format: str
    width: int
    height: int
    has_alpha: bool
    transparency: bool
    orientation: object
    n_frames: int
    duration: float
    frame_starts: tuple
    frame_durations: tuple
    delays: tuple
    loop_count: object
    header: dict
    container: object
    icc_profile: object = None
    exif: object = None
    xmp: object = None
    density: object = None
    truncated: object = None

    @property
    def is_animated(self):
        return self.n_frames > 1


Frame = namedtuple("Frame", "index start duration pixels")
Frame.__doc__ = "One frame of an animation: its index, start and duration in seconds, and its pixels."


def _with_option_help(function):
    """Fills the {name} marks of a docstring with the host's help lines of those options."""
    helps = {name.replace("-", "_"): row["help"] for name, row in _pvimage.OPTIONS.items()}
    function.__doc__ = function.__doc__.format(**helps)
    return function


def _path_bytes(path):
    path = os.fsencode(path)
    # A NUL would end the name in C: "a.png\0junk" would read a.png.
    if b"\0" in path:
        raise ValueError("embedded null byte")
    return path


def _is_buffer(src):
    try:
        memoryview(src).release()
    except TypeError:
        return False
    return True


def _open_source(src, playing=False):
    """A _pvimage.Source with the header read; for ``playing``, a GIF is left to the Animation to read."""
    if isinstance(src, (str, os.PathLike)):
        return _pvimage.Source.open_path(_path_bytes(src), playing)
    # Buffers first: an mmap has read() too, but is used where it is.
    if _is_buffer(src):
        return _pvimage.Source.open_buffer(src, "bytes", playing)
    if hasattr(src, "read"):
        return _pvimage.Source.open_buffer(_pvimage.read_file_object(src, _name_of(src)), _name_of(src), playing)
    raise TypeError(f"src is a path, a bytes-like object or a binary file object, not {type(src).__name__}")


def _name_of(file):
    name = getattr(file, "name", None)
    return name if isinstance(name, str) else "file object"


def _check_mode(mode):
    if mode not in _MODES:
        raise ValueError(f"mode= is 'RGBA' or 'BGRA', not {mode!r}")
    return mode == "RGBA"


def _pixel_limit(max_pixels):
    if max_pixels is None:
        return None
    if isinstance(max_pixels, bool):
        raise TypeError("max_pixels= is an integer or None, not bool")
    return operator.index(max_pixels)


def _check_size(source, max_pixels, settings=None, frame=0):
    """LimitError when the decoded image, or the picture resize= or fit= makes of the frame, has more than
    max_pixels."""
    max_pixels = _pixel_limit(max_pixels)
    if max_pixels is None:
        return
    if source.width * source.height > max_pixels:
        raise LimitError(f"cannot read {source.name}: {source.width} x {source.height} is "
                         f"{source.width * source.height} pixels, more than max_pixels={max_pixels}")
    if settings is not None:
        width, height = source.output_size(settings, frame)
        if width * height > max_pixels:
            raise LimitError(f"cannot read {source.name}: resized to {width} x {height} it is {width * height} "
                             f"pixels, more than max_pixels={max_pixels}")


def _check_out(out):
    if out is not None:
        import numpy
        if not isinstance(out, numpy.ndarray):
            raise TypeError("out= is a numpy array")


@_with_option_help
def read(src, *, frame=0, mode="RGBA", max_pixels=MAX_PIXELS, out=None, resize=None, fit=None,
         auto_orient=False, dct=None, colour=None, strict=False):
    """Decodes one frame of ``src`` into a uint8 array: (H, W, 4), (H, W, 3), or (H, W) for "L".

    ``frame``: a GIF's frame, composed as a player shows it, or a
    container's rectangle where its delay makes them an animation (as the
    tool's --frame); IndexError, with the host's reason, for a frame the
    image does not have. ``mode``: "RGBA" (the default), "BGRA" (the
    library's own order), "RGB", "BGR" (OpenCV's order) or "L" (grey, the
    ITU-R 601-2 luma as Pillow's convert("L") computes it); made in C, in the
    pass that writes the array, GIL released. ``out``: a C-contiguous uint8
    array of the result's shape to decode into. Raises LimitError when the
    image, or what ``resize`` or ``fit`` makes of it, has more than
    ``max_pixels`` pixels, checked after the header and before anything is
    allocated.

    ``auto_orient``: turn a JPEG upright as its EXIF orientation says (the
    tool's --auto-orient). ``resize``: exactly this size; ``fit``: fit inside
    it, keeping the aspect ratio and never enlarging. Sizes are "WxH" strings
    or (width, height) pairs; a side of ``fit`` may be left out ("256x",
    (256, None)). Turned first, then resampled (Mitchell filter, alpha-correct).
    A JPEG is decoded at 1/2, 1/4 or 1/8 of its size where that still leaves
    the resample a reduction by 2 or more (the result has the same size).

    ``dct``: {dct} (the tool's --dct; None is the default).
    ``colour``: "srgb" converts the pixels from the file's ICC profile to
    sRGB (the tool's --colour srgb; after a resize); "asis" or None leaves
    them as they are.

    A file that ends before the frame's pixels have all arrived (a cut BMP
    or GIF) decodes the rows that arrived, the rest transparent black, with a
    TruncatedImageWarning; ``strict=True`` raises DecodeError instead, before
    anything is decoded.
    """
    _pvimage.check_mode(mode)
    settings = _pvimage.Settings(resize=resize, fit=fit, auto_orient=bool(auto_orient), dct=dct, colour=colour)
    _check_out(out)
    source = _open_source(src)
    frame = source.check_frame(frame)
    _check_size(source, max_pixels, settings, frame)
    truncated = source.check_truncation(frame, bool(strict))
    pixels = source.decode(frame, mode, out, settings)
    _warn_truncated(truncated)
    return pixels


def _warn_truncated(line, stacklevel=3):
    if line:
        # At the caller of read(), of an Animation's method or of its iterator.
        warnings.warn(TruncatedImageWarning(line), stacklevel=stacklevel)


def info(src):
    """What ``src``'s header says, as an ImageInfo; nothing is decoded."""
    return _info_of(_open_source(src))


def _info_of(source):
    # The host's timeline: a still image is one frame of duration 0.
    starts, delays = zip(*source.frame_times)
    return _image_info(source.facts, source.width, source.height, source.has_alpha, source.container, starts,
                       delays, source.length)


def _image_info(facts, width, height, has_alpha, container, starts, delays, length):
    """An ImageInfo from the header facts' values (FactValues), the size, the library's alpha flag, the container's
    values and the timeline in hundredths."""
    return ImageInfo(
        width=width, height=height, has_alpha=has_alpha, n_frames=len(starts), duration=length / 100,
        frame_starts=tuple(t / 100 for t in starts), frame_durations=tuple(d / 100 for d in delays),
        delays=tuple(delays), loop_count=facts["header"].get("loopCount"),
        container=Container(*container) if container is not None else None, **facts)


class Animation:
    """Any image played by frame or time; a still image is one frame of
    duration 0, and a container whose delay makes its rectangles an
    animation plays one rectangle per frame (each array of its rectangle's
    size). Made by pvimage.open(). Keeps its source (GIF frames are read
    again on demand) and one canvas, whatever the length. Its own lock makes
    two threads on one animation wait for each other.

    ``anim[i]``, ``frame(i)``, ``at(seconds)`` and iteration give Frame
    tuples (index, start, duration, pixels); ``anim[i]`` also takes negative
    indices, counted from the end."""

    def __init__(self, source, loop, mode, settings, strict=False):
        self.mode = mode
        self._strict = bool(strict)
        self._name = source.name
        self._anim = _pvimage.Animation(source, bool(loop), mode, settings)
        self._starts = tuple(t / 100 for t in self._anim.start_times)
        self._durations = tuple(d / 100 for d in self._anim.delays)
        self._info = None

    width = property(lambda self: self._anim.width, doc="The canvas width in pixels (a container's: its image's).")
    height = property(lambda self: self._anim.height, doc="The canvas height in pixels (a container's: its image's).")
    n_frames = property(lambda self: self._anim.frame_count, doc="The number of frames (1 for a still image).")
    duration = property(lambda self: self._anim.length / 100, doc="The length of one pass in seconds.")
    frame_starts = property(lambda self: self._starts, doc="Each frame's start in seconds.")
    frame_durations = property(lambda self: self._durations, doc="How long each frame shows, in seconds.")
    closed = property(lambda self: self._anim.closed)
    format = property(lambda self: self._anim.format, doc='The format, as ImageInfo.format names it ("GIF", ...).')

    @property
    def info(self):
        """What the image's header says, as pvimage.info() gives it, from what the animation read when it was
        opened (the file is not read again; also after close())."""
        if self._info is None:
            anim = self._anim
            self._info = _image_info(anim.facts, anim.width, anim.height, anim.has_alpha, anim.container,
                                     anim.start_times, anim.delays, anim.length)
        return self._info

    @property
    def loop(self):
        """Whether at() wraps round past the end (iteration ignores it)."""
        return self._anim.loop

    @loop.setter
    def loop(self, value):
        self._anim.loop = bool(value)

    def __len__(self):
        return self.n_frames

    def __getitem__(self, i):
        """Frame ``i`` as a Frame; a negative ``i`` counts from the end (-1: the last frame). IndexError, with the
        host's reason, past either end."""
        if isinstance(i, slice):
            raise TypeError("an Animation takes one frame index, not a slice")
        index = i
        if not isinstance(i, bool):
            try:
                index = operator.index(i)
            except TypeError:
                pass  # the host's check says what a frame index is
            else:
                if -self.n_frames <= index < 0:
                    index += self.n_frames
        return self._frame(self._anim.check_index(index), None)

    def frame(self, i, *, out=None):
        """Frame ``i`` (0 to n - 1) as a Frame whose pixels are an array in the animation's mode (``out`` when
        given); IndexError, with the host's reason, for a frame the image does not have. A frame the file's end
        cuts warns (TruncatedImageWarning), or raises DecodeError when the animation was opened with
        ``strict=True``."""
        _check_out(out)
        return self._frame(self._anim.check_index(i), out)

    def at(self, seconds, *, out=None):
        """The Frame due ``seconds`` after the start: the last one whose start has passed, by the tool's rule
        (seconds truncated to hundredths, as written: 0.149 s is 14 hundredths)."""
        _check_out(out)
        return self._frame(self._anim.index_at(seconds), out)

    def _frame(self, index, out):
        truncated = self._anim.check_truncation(index, self._strict)
        pixels = self._anim.frame(index, out)
        _warn_truncated(truncated, stacklevel=4)
        return Frame(index, self._starts[index], self._durations[index], pixels)

    def index_at(self, seconds):
        """The index of the frame due ``seconds`` after the start, as at() gives it."""
        return self._anim.index_at(seconds)

    def __iter__(self):
        """Frames 0 to n - 1, once, whatever ``loop``; a new array for each."""
        for i in range(self.n_frames):
            yield self._frame(i, None)

    def close(self):
        """Lets go of the source and the canvas; later frame requests raise ValueError."""
        self._anim.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        return f"<pvimage.Animation {self._name!r} {self.width}x{self.height} {self.n_frames} frames>"


@_with_option_help
def open(src, *, loop=True, mode="RGBA", max_pixels=MAX_PIXELS, dct=None, colour=None,  # noqa: A001 - the verb
         strict=False):
    """Opens ``src`` for playing: an Animation, also a context manager, whose
    frames come in ``mode`` (as read() takes it). ``dct``: {dct} (for a JPEG;
    None is the default). ``colour``: as read() takes it. ``strict``: a frame
    the file's end cuts raises DecodeError where it would warn."""
    _pvimage.check_mode(mode)
    settings = _pvimage.Settings(dct=dct, colour=colour)
    source = _open_source(src, playing=True)
    _check_size(source, max_pixels)
    return Animation(source, loop, mode, settings, strict)


def _target(dst, format, container, file=None):
    """(the encoder's kind, the container or None) for a path `dst`, or for bytes or the file object `file` when
    `dst` is None."""
    if format is not None:
        kind = _FORMATS.get(str(format).lower())
        if kind is None:
            *others, last = map(repr, _FORMATS)
            raise ValueError(f"format= is {', '.join(others)} or {last}, not {format!r}")
        wrap = False
    elif file is not None:
        # As Pillow's save(fp) does: the extension of an open file's name.
        name = getattr(file, "name", None)
        if not isinstance(name, (str, bytes)) or not os.path.splitext(name)[1]:
            raise ValueError("writing to a file object needs format= (its name names no format)")
        kind, wrap = _pvimage.target_for(_path_bytes(name))
    elif dst is None:
        raise ValueError("writing bytes needs format=")
    else:
        kind, wrap = _pvimage.target_for(_path_bytes(dst))
    if container is not None and not isinstance(container, Container):
        raise TypeError("container= is a pvimage.Container")
    if container is None and wrap:
        container = Container()
    return kind, container


@_with_option_help
def write(array, dst=None, *, format=None, mode="RGBA", container=None, quality=None, compression=None, resize=None,
          fit=None, icc_profile=None, exif=None, xmp=None, colour=None, optimize=None):
    """Writes a uint8 array as PNG, JPEG or BMP.

    ``array``: (H, W, 4) in ``mode`` order, (H, W, 3) (alpha 255) or (H, W)
    grey, any strides. The format comes from ``format=`` ("png", "jpeg",
    "bmp") or ``dst``'s extension (a name ending in .qbx, as icon.png.qbx,
    wraps the image in a container). ``dst`` None returns the bytes; a path
    is written through a temporary file and renamed, so a failure leaves
    nothing behind. ``dst`` may also be a binary file object (BytesIO, an
    open file, a socket's makefile("wb")): the whole file is encoded first,
    then given to its write() until every byte is taken (short writes are
    continued; a write() that returns None is taken to have taken
    everything, except on a non-blocking raw stream, which raises
    BlockingIOError); without ``format=``, the extension of the object's
    ``name`` names the format, as Pillow's save() reads it. ``container``:
    wrap in a QBX container with this metadata.

    The tool's output settings, by the same code and with the same ranges
    and defaults (None: the default):

    - ``compression``: {compression}. Through libpng, in the smallest
      colour type that loses nothing; the library's writer is its bytes.
    - ``quality``: {quality}. Through libjpeg; the library's writer is its
      bytes.
    - ``optimize``: True: {optimize}; False: {no_optimize}; None: the default.
    - ``resize`` and ``fit`` resample first, as read() takes them.

    ``icc_profile``, ``exif`` and ``xmp`` (bytes, as ImageInfo gives them)
    go beside the pixels in a JPEG or PNG, each in its format's own place; a
    resize sets the EXIF pixel dimensions to the output's. ``exif`` may hold
    where a photo was taken (GPS). A damaged profile, or EXIF without its
    TIFF header, raises ValueError; what a format cannot keep (BMP, the
    library's own writers at ``compression=0``, a grey profile on colour
    pixels, EXIF beyond one JPEG segment) is left out with a UserWarning.
    Transparent pixels written as JPEG or BMP warn (LostAlphaWarning), as the
    tool warns.
    ``colour="srgb"`` converts the pixels from ``icc_profile`` to sRGB
    (perceptual intent, through lcms2) and writes no profile.
    """
    import numpy
    rgba = _check_mode(mode)
    if not isinstance(array, numpy.ndarray):
        raise TypeError(f"write takes a numpy array, not {type(array).__name__}")
    settings = _pvimage.Settings(quality=quality, compression=compression, resize=resize, fit=fit, colour=colour,
                                 optimize=optimize)
    file = None
    if dst is not None and not isinstance(dst, (str, bytes, os.PathLike)):
        file, dst = _writable(dst), None
    kind, container = _target(dst, format, container, file)
    info = container._info() if container is not None else None
    written = _pvimage.write(array, kind, rgba, info, settings, None if dst is None else _path_bytes(dst),
                             icc_profile=icc_profile, exif=exif, xmp=xmp)
    if file is None:
        return written
    _write_all(file, written)
    return None


def _writable(file):
    if not callable(getattr(file, "write", None)):
        raise TypeError(f"dst is a path, a binary file object or None, not {type(file).__name__}")
    if isinstance(file, io.TextIOBase):
        raise TypeError("the file object is not opened in binary mode")
    return file


def _write_all(file, data):
    """Gives `data` to file.write() until it has taken every byte."""
    view = memoryview(data)
    at = 0
    while at < len(view):
        # Bytes first, as writers that keep what they are given expect; a rest after a short write as a view.
        taken = file.write(data if at == 0 else view[at:])
        if taken is None:
            if isinstance(file, io.RawIOBase):
                raise BlockingIOError(errno.EAGAIN, f"the file object's write() took none of the last "
                                                    f"{len(view) - at} bytes: a non-blocking stream that is full", at)
            return  # a writer that counts nothing took it all, as print(), json.dump() and copyfileobj() assume
        if isinstance(taken, bool) or not isinstance(taken, int):
            raise TypeError(f"the file object's write() returned {type(taken).__name__}, not a count of bytes")
        if not 0 < taken <= len(view) - at:
            raise OSError(f"the file object's write() of {len(view) - at} bytes says it took {taken}")
        at += taken


def wrap(data, container, dst=None):
    """Puts an image (a source as read() takes), unchanged, into a QBX
    container with ``container``'s metadata; bytes when ``dst`` is None."""
    if not isinstance(container, Container):
        raise TypeError("container is a pvimage.Container")
    source = _open_source(data)
    return _pvimage.wrap(source, container._info(), None if dst is None else _path_bytes(dst))


def unwrap(src):
    """The image inside the QBX container ``src`` (a source as read() takes), unchanged, as bytes."""
    if isinstance(src, (str, os.PathLike)):
        return _pvimage.unwrap_path(_path_bytes(src))
    if _is_buffer(src):
        return _pvimage.unwrap(src, "bytes")
    if hasattr(src, "read"):
        return _pvimage.unwrap(_pvimage.read_file_object(src, _name_of(src)), _name_of(src))
    raise TypeError(f"src is a path, a bytes-like object or a binary file object, not {type(src).__name__}")

__all__ = ["__version__", "LIBRARY_VERSION", "MAX_PIXELS", "Error", "UnknownFormatError", "DecodeError", "EncodeError", "LimitError",
           "TruncatedImageWarning", "LostAlphaWarning",
           "Container", "ImageInfo", "Animation", "Frame", "read", "info", "open", "write", "wrap", "unwrap"]
