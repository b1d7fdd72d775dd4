"""The Pillow plugin, with Debian's Pillow: PIL.Image.open of a container gives the image inside, decoded by
pvImage, with the container's metadata; Image.save of a .qbx name writes a container around the format the name
names; other formats stay Pillow's own."""

import io

import numpy
import pytest

import pvimage
from conftest import corpus_file

Image = pytest.importorskip("PIL.Image")
pvpillow = pytest.importorskip("pvimage.pillow")

PIXELS = numpy.random.default_rng(11).integers(0, 256, (13, 17, 4), dtype=numpy.uint8)


@pytest.fixture(autouse=True)
def registered():
    pvpillow.register()
    pvpillow.register()  # twice changes nothing


@pytest.mark.parametrize("inner, mode", [("png/pngsuite/basn6a08.png", "RGBA"),
                                         ("jpeg/libjpeg-turbo/testorig.jpg", "RGB"),
                                         ("bmp/bmpsuite/g/rgb24.bmp", "RGB"),
                                         ("gif/giflib/pic/porsche.gif", "RGB"),
                                         ("gif/pillow/dispose_bgnd_transparency.gif", "RGBA")])
def test_open_gives_the_image_inside_as_pvimage_decodes_it(tmp_path, inner, mode):
    data = corpus_file(inner).read_bytes()
    container = pvimage.Container(nine=(1, 2, 3, 4), user1=7)
    path = tmp_path / "x.qbx"
    path.write_bytes(pvimage.wrap(data, container))
    with Image.open(path) as image:
        assert (image.format, image.mode, image.size) == ("QBX", mode, (pvimage.info(data).width,
                                                                        pvimage.info(data).height))
        assert image.info["container"] == container
        assert numpy.array_equal(numpy.asarray(image), pvimage.read(data)[..., :len(mode)])


def test_the_blocks_of_the_image_inside_are_in_info_as_pillow_gives_them(tmp_path):
    data = corpus_file("jpeg/pillow/hopper_orientation_6.jpg").read_bytes()
    with Image.open(io.BytesIO(pvimage.wrap(data, pvimage.Container()))) as image, Image.open(io.BytesIO(data)) as pil:
        assert image.info["exif"] == pil.info["exif"]


@pytest.mark.parametrize("name, inner", [("a.qbx", "PNG"), ("a.png.qbx", "PNG"), ("a.jpg.qbx", "JPEG"),
                                         ("a.bmp.qbx", "BMP")])
def test_save_writes_a_container_around_the_format_the_name_names(tmp_path, name, inner):
    rgb = Image.fromarray(PIXELS[..., :3].copy(), "RGB")
    rgb.save(tmp_path / name, quality=95)
    assert pvimage.info(tmp_path / name).format == "QBX"
    assert pvimage.info(pvimage.unwrap(tmp_path / name)).format == inner
    if inner != "JPEG":
        assert numpy.array_equal(pvimage.read(tmp_path / name)[..., :3], PIXELS[..., :3])


def test_save_takes_the_container_given_or_the_one_opened_and_writes_into_file_objects(tmp_path):
    image = Image.fromarray(PIXELS, "RGBA")
    into = io.BytesIO()
    image.save(into, format="QBX", container=pvimage.Container(user2=9), compress_level=9)
    assert pvimage.info(into.getvalue()).container.user2 == 9
    assert numpy.array_equal(pvimage.read(into.getvalue()), PIXELS)
    with Image.open(io.BytesIO(into.getvalue())) as opened:
        opened.save(tmp_path / "again.qbx")
    assert pvimage.info(tmp_path / "again.qbx").container.user2 == 9


def test_other_formats_stay_pillows_and_a_damaged_container_says_why(tmp_path):
    with Image.open(corpus_file("png/pngsuite/basn6a08.png")) as png:
        assert png.format == "PNG" and not isinstance(png, pvpillow.QbxImageFile)
    (tmp_path / "text.qbx").write_bytes(b"QBX\0" + bytes(16) + b"hello, this is a text file")
    with pytest.raises(pvimage.UnknownFormatError,
                       match=f"^cannot read {tmp_path / 'text.qbx'}: the embedded image is not one this library"):
        Image.open(tmp_path / "text.qbx")
    with pytest.raises(ValueError, match="unknown extension .webp"):
        Image.fromarray(PIXELS, "RGBA").save(tmp_path / "a.webp.qbx")
