"""pvImage for Python: decode BMP, JPEG, PNG, GIF and QBX images into numpy arrays."""

import os

from . import _pvimage

__version__ = _pvimage.__version__


class Error(Exception):
    """An image could not be read, decoded or written; the message says why."""


class UnknownFormatError(Error):
    """The bytes are no image this library recognises."""


class DecodeError(Error):
    """The image is damaged or uses something the library does not decode."""


class EncodeError(Error):
    """The encoder refused the picture."""


class LimitError(Error):
    """The image is larger than the limits allow."""


def read(src, *, frame=0, mode="RGBA"):
    source = _pvimage.Source.open_path(os.fsencode(src))
    return source.decode(frame, mode == "RGBA")
