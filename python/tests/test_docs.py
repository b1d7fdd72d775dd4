"""The examples of docs/python.md and the README run: every ```python block of a page, in order, in one namespace, in a
folder holding the files they name (photo.jpg, anim.gif and a.gif from the corpus) and the names they take as
given (data: the photo's bytes; buffer: an array of the GIF's shape; grey, png_bytes; show and use, which take
the pixels). A block's own asserts check what the page says of it."""

import pathlib
import re
import shutil

import numpy
import pytest

import pvimage
from conftest import ROOT, corpus_file

PAGE = ROOT / "docs" / "python.md"
PAGES = [PAGE, ROOT / "README.md"]


def blocks(page):
    return re.findall(r"^```python\n(.*?)^```$", page.read_text(encoding="utf-8"), flags=re.MULTILINE | re.DOTALL)


def test_the_page_has_examples():
    assert len(blocks(PAGE)) >= 5


@pytest.mark.parametrize("page", PAGES, ids=lambda page: page.name)
def test_every_example_of_the_page_runs(page, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    shutil.copy(corpus_file("jpeg/pillow/hopper_orientation_6.jpg"), "photo.jpg")
    shutil.copy(corpus_file("gif/image-gif/tests/samples/moon_impact.gif"), "anim.gif")
    shutil.copy("anim.gif", "a.gif")
    gif = pvimage.info("anim.gif")
    shown = []
    namespace = {
        "numpy": numpy,
        "data": pathlib.Path("photo.jpg").read_bytes(),
        "buffer": numpy.zeros((gif.height, gif.width, 4), numpy.uint8),
        "grey": numpy.linspace(0, 255, 48 * 64, dtype=numpy.uint8).reshape(48, 64),
        "png_bytes": corpus_file("png/pngsuite/basn6a08.png").read_bytes(),
        "show": shown.append,
        "use": shown.append,
    }
    for number, block in enumerate(blocks(page), 1):
        try:
            exec(compile(block, f"{page.name}, example {number}", "exec"), namespace)
        except Exception as error:
            pytest.fail(f"example {number} of {page.name} raised {error!r}:\n{block}")


def test_the_page_says_what_changed_in_this_version_and_which_library_it_carries(tool):
    assert f"\n### {pvimage.__version__}\n" in PAGE.read_text(encoding="utf-8")
    assert f"library: pvImage {pvimage.LIBRARY_VERSION}\n" in tool("version")
