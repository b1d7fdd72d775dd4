"""Files that end early: the frame they cut decodes the rows that arrived with the tool's warning as a
TruncatedImageWarning, ImageInfo.truncated says what `pvimage info` says, and strict=True raises DecodeError
instead, in read() and in an Animation; whole files and whole frames say nothing."""

import json
import warnings

import numpy
import pytest

import pvimage
from conftest import corpus_file, run_tool

BMP = "bmp/bmpsuite/g/rgb24.bmp"  # 127 x 64, 24-bit rows of 384 bytes
GIF = "gif/image-gif/tests/samples/moon_impact.gif"


@pytest.fixture
def cut_files(tmp_path, monkeypatch):
    """(name, the frame the end cuts, frames in all): a BMP cut at 12,315 bytes, a GIF cut inside its frame 8."""
    monkeypatch.chdir(tmp_path)
    (tmp_path / "cut.bmp").write_bytes(corpus_file(BMP).read_bytes()[:12_315])
    gif = corpus_file(GIF).read_bytes()
    (tmp_path / "cut.gif").write_bytes(gif[:len(gif) * 6 // 10])
    return {"cut.bmp": 0, "cut.gif": 8}


def tool_warning(name, frame):
    done = run_tool("convert", "--frame", frame, name, "out.png")
    assert done.returncode == 0, done.stderr
    prefix = "pvimage: warning: "
    assert done.stderr.startswith(prefix)
    return done.stderr[len(prefix):].rstrip("\n")


@pytest.mark.parametrize("name", ["cut.bmp", "cut.gif"])
def test_the_cut_frame_warns_with_the_tools_words_and_info_says_what_info_says(cut_files, name):
    frame = cut_files[name]
    expected = tool_warning(name, frame)
    with pytest.warns(pvimage.TruncatedImageWarning) as caught:
        pixels = pvimage.read(name, frame=frame, mode="BGRA")
    assert [str(w.message) for w in caught] == [expected]
    assert caught[0].filename == __file__  # said where read() was called
    run_tool("convert", "--frame", frame, name, "out.raw")
    assert pixels.tobytes() == open("out.raw", "rb").read()
    printed = json.loads(run_tool("info", "--json", name).stdout)[0]
    assert pvimage.info(name).truncated == printed["truncated"]
    assert expected == f"{name}: truncated: {printed['truncated']}"


@pytest.mark.parametrize("name", ["cut.bmp", "cut.gif"])
def test_strict_raises_the_tools_warning_as_a_decode_error(cut_files, name):
    frame = cut_files[name]
    text = tool_warning(name, frame).split(": ", 1)[1]
    with pytest.raises(pvimage.DecodeError, match=f"^cannot read {name}: {text}$"):
        pvimage.read(name, frame=frame, strict=True)
    with pvimage.open(name, strict=True) as anim:
        with pytest.raises(pvimage.DecodeError, match=f"^cannot read {name}: {text}$"):
            anim.frame(frame)
        with pytest.raises(pvimage.DecodeError):
            list(anim)
        if frame > 0:
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                anim.frame(frame - 1)


def test_an_animation_warns_for_the_cut_frame_alone_however_it_is_reached(cut_files):
    with pvimage.open("cut.gif") as anim:
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            for i in range(8):
                anim.frame(i)
        for reach in (lambda: anim.frame(8), lambda: anim.at(anim.frame_starts[8]), lambda: list(anim)):
            with pytest.warns(pvimage.TruncatedImageWarning, match="^cut.gif: truncated: frame 8 ends early") as caught:
                reach()
            assert len(caught) == 1 and caught[0].filename == __file__


@pytest.mark.parametrize("relative", [BMP, GIF, "png/pngsuite/basn6a08.png"])
def test_a_whole_file_says_nothing_and_strict_reads_it(relative):
    path = corpus_file(relative)
    assert pvimage.info(path).truncated is None
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert numpy.array_equal(pvimage.read(path, strict=True), pvimage.read(path))
        with pvimage.open(path, strict=True) as anim:
            assert len(list(anim)) == anim.n_frames


def test_the_warning_is_a_user_warning_that_filters_can_turn_into_an_error(cut_files):
    assert issubclass(pvimage.TruncatedImageWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", pvimage.TruncatedImageWarning)
        with pytest.raises(pvimage.TruncatedImageWarning):
            pvimage.read("cut.bmp")
