"""A JPEG's Huffman tables: optimised or libjpeg's standard ones, through
optimize= and the tool's --optimize and --no-optimize; the library's
writer's bytes at quality 50, where optimising is the default."""

import numpy
import pytest

import pvimage
from pvimage import _pvimage
from conftest import corpus_file

PHOTO = numpy.asarray(pvimage.read(corpus_file("jpeg/libjpeg-turbo/testorig.jpg")))


def library_jpeg(pixels):
    """The library's own writer's JPEG: what the tool's JPEG is at quality 50 with nothing to keep."""
    return pvimage.write(pixels, format="jpeg", quality=50)


@pytest.mark.parametrize("quality", [50, 75, 90])
def test_the_tables_change_the_bytes_and_not_the_pixels(quality):
    optimised = pvimage.write(PHOTO, format="jpeg", quality=quality, optimize=True)
    standard = pvimage.write(PHOTO, format="jpeg", quality=quality, optimize=False)
    assert optimised != standard and len(optimised) < len(standard)
    assert numpy.array_equal(pvimage.read(optimised), pvimage.read(standard))
    default = pvimage.write(PHOTO, format="jpeg", quality=quality)
    assert default == (optimised if quality == 50 else standard)


def test_quality_50_is_the_librarys_writer_unless_told_otherwise(tmp_path, tool):
    png = tmp_path / "photo.png"
    pvimage.write(PHOTO, png)
    for options in ([], ["--optimize"]):
        tool("convert", "--quality", "50", *options, png, tmp_path / "tool.jpg")
        assert (tmp_path / "tool.jpg").read_bytes() == library_jpeg(PHOTO)
    # The library's writer itself: its JPEG through a container's raw payload is the same file.
    assert pvimage.unwrap(pvimage.write(PHOTO, format="jpeg", quality=50, container=pvimage.Container())) == \
        library_jpeg(PHOTO)
    tool("convert", "--quality", "50", "--no-optimize", png, tmp_path / "standard.jpg")
    assert (tmp_path / "standard.jpg").read_bytes() == pvimage.write(PHOTO, format="jpeg", quality=50, optimize=False)
    assert (tmp_path / "standard.jpg").read_bytes() != library_jpeg(PHOTO)


def test_the_settings_say_which_tables_a_jpeg_gets():
    assert [_pvimage.Settings(quality=q).optimizes_huffman for q in (49, 50, 51, 90)] == [False, True, False, False]
    assert _pvimage.Settings(optimize=numpy.True_).optimizes_huffman
    assert not _pvimage.Settings(quality=50, optimize=False).optimizes_huffman
    both = _pvimage.Settings.from_command_line
    assert both(optimize=True).optimizes_huffman and not both(quality="50", no_optimize=True).optimizes_huffman
    with pytest.raises(ValueError, match="^--optimize and --no-optimize cannot be given together$"):
        both(optimize=True, no_optimize=True)


def test_the_tool_refuses_both_flags(tmp_path, tool):
    from conftest import run_tool
    png = tmp_path / "photo.png"
    pvimage.write(PHOTO, png)
    done = run_tool("convert", "--optimize", "--no-optimize", png, tmp_path / "out.jpg")
    assert (done.returncode, done.stderr) == (2, "pvimage: --optimize and --no-optimize cannot be given together (see pvimage convert --help)\n")
    assert not (tmp_path / "out.jpg").exists()
