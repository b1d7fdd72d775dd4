"""open() reads a GIF through the library once, in the animation, and the
animation keeps the facts it was made from: they are info()'s, read again
from nowhere."""

import os

import pytest

import pvimage
from pvimage import _pvimage
from conftest import CORPUS, corpus_file, gif_bytes


def gifs():
    if not CORPUS.is_dir():
        pytest.skip(f"no shared corpus at {CORPUS} (set PVIMAGE_CORPUS)")
    return sorted(CORPUS.rglob("*.gif"))


def test_an_animations_facts_are_infos_for_every_corpus_gif():
    played = 0
    for path in gifs():
        try:
            anim = pvimage.open(path)
        except pvimage.Error as error:
            # What open() refuses (a header, a screen past the limits), read() refuses for the same reason.
            with pytest.raises(type(error)) as raised:
                pvimage.read(path)
            assert str(raised.value) == str(error), path
            continue
        expected = pvimage.info(path)
        with anim:
            source = anim._anim.source
            assert type(source) is _pvimage.Source
            assert pvimage._info_of(source) == expected, path
            assert anim.info == expected, path
            assert (anim.width, anim.height, anim.n_frames) == (expected.width, expected.height, expected.n_frames)
            assert anim.frame_starts == expected.frame_starts and anim.duration == expected.duration
        played += 1
    assert played > 40


@pytest.mark.parametrize("relative", ["png/pngsuite/basn6a08.png", "jpeg/libjpeg-turbo/testorig.jpg"])
def test_a_still_images_animation_keeps_its_facts_too(relative):
    path = corpus_file(relative)
    with pvimage.open(path) as anim:
        assert pvimage._info_of(anim._anim.source) == pvimage.info(path) == anim.info
    assert anim._anim.source is None  # let go of once closed
    assert anim.info == pvimage.info(path)


def bytes_read():
    with open("/proc/self/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))


def test_open_reads_a_gif_no_more_than_info_does(tmp_path):
    if not os.path.exists("/proc/self/io"):
        pytest.skip("no /proc/self/io to count the bytes read")
    path = tmp_path / "long.gif"
    path.write_bytes(gif_bytes(20000, 4, width=16, height=16))  # about 500 KB of records
    before = bytes_read()
    pvimage.info(path)
    info_read = bytes_read() - before
    before = bytes_read()
    pvimage.open(path).close()
    open_read = bytes_read() - before
    # The header facts walk the file, and so does the library, once each: before, open() made the library walk it
    # twice (its frame count read, then the animation loaded).
    assert info_read >= 2 * path.stat().st_size
    assert open_read <= info_read
