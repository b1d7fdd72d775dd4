"""QBX containers in Pillow: ``pvimage.pillow.register()`` teaches Pillow the
format through its own plugin registration, so that ``PIL.Image.open("x.qbx")``
gives the image inside the container and ``image.save("x.qbx")`` (or
``save(fp, format="QBX")``) writes one.

    import PIL.Image
    import pvimage.pillow

    pvimage.pillow.register()
    with PIL.Image.open("icon.png.qbx") as image:   # the embedded image, decoded by pvImage
        print(image.size, image.info["container"])
        image.save("copy.jpg.qbx", quality=85)       # a JPEG inside, the container's metadata kept

Opening: the image inside (``pvimage.read(pvimage.unwrap(file))``: frame 0
of a GIF inside), mode "RGBA" where its pixels can be transparent
(``ImageInfo.transparency``), else "RGB"; ``info["container"]`` is the
container's ``pvimage.Container``, and ``info`` holds the embedded image's
"icc_profile", "exif" and "xmp" as Pillow's own plugins give them. Pixels
are decoded when Pillow loads them.

Saving: the image inside is the format the extension before ".qbx" names
(PNG when there is none, or when saving to a file object), as
``pvimage.write`` chooses it; ``container=`` (a pvimage.Container, by
default the one the image was opened with, else an empty one),
``quality=``, ``compress_level=`` (``write``'s ``compression``), and
``icc_profile=`` and ``exif=`` (bytes; by default the image's own) are
taken as Pillow's plugins take them.

Needs Pillow (Debian's python3-pil); ``import pvimage`` does not import it.
"""

import os

import numpy
from PIL import Image, ImageFile

import pvimage
from pvimage import _pvimage

__all__ = ["QbxImageFile", "register"]

FORMAT = "QBX"
_FORMAT_NAMES = {_pvimage.FORMAT_PNG: "png", _pvimage.FORMAT_JPEG: "jpeg", _pvimage.FORMAT_BMP: "bmp"}


def _accept(prefix):
    # The library's own signature test.
    return _pvimage.sniff(bytes(prefix[:16])) == FORMAT


class QbxImageFile(ImageFile.ImageFile):
    """A QBX container opened by Pillow: the image inside, decoded by pvImage."""

    format = FORMAT
    format_description = "QBX container (pvImage)"

    def _open(self):
        data = self.fp.read()
        # Messages name the file as Pillow was given it.
        name = os.fsdecode(self.filename) if self.filename else "bytes"
        container = pvimage._info_of(_pvimage.Source.open_buffer(data, name)).container
        inner = _pvimage.unwrap(data, name)
        facts = pvimage._info_of(_pvimage.Source.open_buffer(inner, name))
        self._inner = inner
        mode = "RGBA" if facts.transparency else "RGB"
        # Pillow 10.1 keeps the mode behind a read-only property.
        if isinstance(getattr(ImageFile.ImageFile, "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode
        self._size = (facts.width, facts.height)
        self.info["container"] = container
        for name in ("icc_profile", "exif", "xmp"):
            if getattr(facts, name) is not None:
                self.info[name] = getattr(facts, name)
        # No tiles: load() decodes the whole image through pvImage.
        self.tile = []

    def load(self):
        if self._inner is not None:
            pixels = pvimage.read(self._inner, max_pixels=None)
            if self.mode == "RGB":
                pixels = numpy.ascontiguousarray(pixels[..., :3])
            self.im = Image.fromarray(pixels, self.mode).im
            self._inner = None
        return super().load()


def _save(image, fp, filename):
    options = image.encoderinfo
    # The format inside from the name, by write()'s own rule (ValueError for one it does not write).
    kind = _pvimage.target_for(os.fsencode(filename))[0] if filename else _pvimage.FORMAT_PNG
    if image.mode not in ("RGBA", "RGB", "L"):
        image = image.convert("RGBA")
    container = options.get("container", image.info.get("container")) or pvimage.Container()

    def block(name):
        value = options.get(name, image.info.get(name))
        return value if isinstance(value, bytes) else None

    data = pvimage.write(numpy.asarray(image), format=_FORMAT_NAMES[kind], container=container,
                         quality=options.get("quality"), compression=options.get("compress_level"),
                         icc_profile=block("icc_profile"), exif=block("exif"))
    fp.write(data)


def register():
    """Registers the QBX plugin with Pillow (opening, saving, the .qbx extension); calling it again changes
    nothing."""
    Image.register_open(FORMAT, QbxImageFile, _accept)
    Image.register_save(FORMAT, _save)
    Image.register_extension(FORMAT, ".qbx")
