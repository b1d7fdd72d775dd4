"""read(colour="srgb") and open(colour="srgb"): the pixels converted from
the file's ICC profile to sRGB by the host's conversion, as the tool's
--colour srgb converts them (after a resize), in every mode."""

import io
import struct

import numpy
import pytest
from PIL import Image, ImageCms

import pvimage
from conftest import corpus_file
from test_modes import MODES, in_mode

# A Display P3 photo, and a BMP with an embedded RGB profile of its own.
TAGGED = ["jpeg/pillow/frame_size.mpo", "bmp/bmpsuite/q/rgb24prof2.bmp"]


@pytest.mark.parametrize("relative", TAGGED)
@pytest.mark.parametrize("options, shape", [([], {}), (["--fit", "24x"], {"fit": "24x"})])
def test_read_gives_the_tools_srgb_pixels(tmp_path, tool, relative, options, shape):
    path = corpus_file(relative)
    tool("convert", "--colour", "srgb", *options, path, tmp_path / "tool.raw")
    converted = pvimage.read(path, mode="BGRA", colour="srgb", **shape)
    assert converted.tobytes() == (tmp_path / "tool.raw").read_bytes()
    as_is = pvimage.read(path, mode="BGRA", **shape)
    assert not numpy.array_equal(converted, as_is)
    assert numpy.array_equal(pvimage.read(path, mode="BGRA", colour="asis", **shape), as_is)


@pytest.mark.parametrize("relative", TAGGED)
def test_the_conversion_is_lcms2s_perceptual_one(relative):
    # Pillow's lcms2 binding, from the same profile, within a level of rounding.
    path = corpus_file(relative)
    info = pvimage.info(path)
    rgb = numpy.ascontiguousarray(pvimage.read(path, mode="RGB"))
    profile = ImageCms.ImageCmsProfile(io.BytesIO(info.icc_profile))
    expected = ImageCms.profileToProfile(Image.fromarray(rgb), profile, ImageCms.createProfile("sRGB"),
                                         renderingIntent=ImageCms.Intent.PERCEPTUAL)
    difference = numpy.abs(pvimage.read(path, mode="RGB", colour="srgb").astype(int) - numpy.asarray(expected))
    assert difference.max() <= 1


@pytest.mark.parametrize("mode", MODES)
def test_every_mode_and_an_animation_come_converted(mode):
    path = corpus_file(TAGGED[0])
    rgba = pvimage.read(path, colour="srgb")
    assert numpy.array_equal(pvimage.read(path, mode=mode, colour="srgb"), in_mode(rgba, mode))
    with pvimage.open(path, mode=mode, colour="srgb") as anim:
        assert numpy.array_equal(anim.frame(0).pixels, in_mode(rgba, mode))


def test_an_image_without_a_profile_is_left_as_it_is():
    path = corpus_file("jpeg/libjpeg-turbo/testorig.jpg")
    assert pvimage.info(path).icc_profile is None
    assert numpy.array_equal(pvimage.read(path, colour="srgb"), pvimage.read(path))


def with_profile(jpeg, profile):
    """`jpeg` with `profile` in one APP2 ICC_PROFILE segment behind its SOI."""
    body = b"ICC_PROFILE\0\x01\x01" + profile
    return jpeg[:2] + b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def test_a_profile_lcms2_cannot_convert_from_warns_and_leaves_the_pixels(tmp_path):
    lab = ImageCms.ImageCmsProfile(ImageCms.createProfile("LAB")).tobytes()
    path = tmp_path / "lab.jpg"
    path.write_bytes(with_profile(pvimage.write(numpy.full((4, 4, 3), 90, numpy.uint8), format="jpeg"), lab))
    assert pvimage.info(path).icc_profile == lab
    with pytest.warns(UserWarning, match=f"^{path}: its ICC profile is not of RGB or grey pixels: its pixels are "
                                         f"left as they are$"):
        pixels = pvimage.read(path, colour="srgb")
    assert numpy.array_equal(pixels, pvimage.read(path))


@pytest.mark.parametrize("colour, error", [("p3", ValueError), (1, TypeError)])
def test_a_colour_the_host_does_not_take_is_refused(colour, error):
    with pytest.raises(error):
        pvimage.read(corpus_file(TAGGED[0]), colour=colour)
