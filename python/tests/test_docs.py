"""The examples of docs/python.md and the README run: each page's python
blocks in order, in one namespace, in a folder holding the files they name
(made here), with the names they take as given (a picture's pixels, a
buffer of the GIF's shape, a function that shows a frame)."""

import re

import numpy
import pytest

from conftest import ROOT, gif_bytes

PAGES = ["docs/python.md", "README.md"]


def python_blocks(page):
    return re.findall(r"^```python\n(.*?)^```$", (ROOT / page).read_text(), re.S | re.M)


@pytest.fixture
def example_folder(tmp_path, monkeypatch):
    import pvimage
    rng = numpy.random.default_rng(11)
    photo = rng.integers(0, 256, (48, 64, 3), dtype=numpy.uint8)
    pvimage.write(photo, tmp_path / "photo.jpg")
    gif = gif_bytes(12, 50, width=3, height=2)  # 12 frames of half a second
    (tmp_path / "anim.gif").write_bytes(gif)
    (tmp_path / "a.gif").write_bytes(gif)
    monkeypatch.chdir(tmp_path)
    return {
        "data": (tmp_path / "photo.jpg").read_bytes(),
        "buffer": numpy.zeros((2, 3, 4), numpy.uint8),
        "png_bytes": pvimage.write(photo, format="png"),
        "show": lambda pixels: pixels.sum(),
        "use": lambda pixels: pixels.sum(),
    }


@pytest.mark.parametrize("page", PAGES)
def test_the_pages_examples_run(page, example_folder):
    blocks = python_blocks(page)
    assert blocks
    names = dict(example_folder)
    for block in blocks:
        exec(compile(block, f"{page} example", "exec"), names)  # noqa: S102 - the docs' own examples
