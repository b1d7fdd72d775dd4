"""Shared fixtures: the corpus, the pvimage tool's decode for reference, and
a large picture built in code."""

import os
import pathlib
import subprocess

import numpy
import pytest

import pvimage

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = pathlib.Path(os.environ.get("PVIMAGE_CORPUS", ROOT.parent / "shared" / "corpus"))
TOOL = pathlib.Path(os.environ.get("PVIMAGE_TOOL", ROOT / "build" / "release" / "tools" / "pvimage"))


def corpus_file(relative):
    path = CORPUS / relative
    if not path.is_file():
        pytest.skip(f"the shared corpus has no {relative} (set PVIMAGE_CORPUS)")
    return path


@pytest.fixture
def tool():
    """Runs the pvimage tool with these arguments; its standard output."""
    if not TOOL.is_file():
        pytest.skip(f"no pvimage tool at {TOOL} (set PVIMAGE_TOOL)")

    def run(*args):
        return subprocess.run([str(TOOL), *map(str, args)], check=True, capture_output=True, text=True).stdout

    return run


@pytest.fixture
def tool_decode(tmp_path):
    """The C decode of frame `frame` of a file, through `pvimage convert X out.raw`: BGRA rows."""
    if not TOOL.is_file():
        pytest.skip(f"no pvimage tool at {TOOL} (set PVIMAGE_TOOL)")

    def decode(path, frame=0):
        info = pvimage.info(path)
        out = tmp_path / f"reference-{frame}.raw"
        subprocess.run([str(TOOL), "convert", "--frame", str(frame), str(path), str(out)], check=True)
        return numpy.fromfile(out, dtype=numpy.uint8).reshape(info.height, info.width, 4)

    return decode


@pytest.fixture(scope="session")
def large_png(tmp_path_factory):
    """A 2048 x 2048 PNG of noise: a decode long enough for another thread to run."""
    pixels = numpy.random.default_rng(19).integers(0, 256, (2048, 2048, 4), dtype=numpy.uint8)
    path = tmp_path_factory.mktemp("large") / "noise.png"
    pvimage.write(pixels, path)
    return path, pixels
