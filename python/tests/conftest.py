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
# Absolute, for tests that change the working folder.
TOOL = pathlib.Path(os.environ.get("PVIMAGE_TOOL", ROOT / "build" / "release" / "tools" / "pvimage")).absolute()


def gif_bytes(frames, delay, width=1, height=1):
    """A GIF whose WIDTH x HEIGHT screen shows FRAMES one-pixel frames, each DELAY hundredths long."""
    def le16(value):
        return value.to_bytes(2, "little")

    data = b"GIF89a" + le16(width) + le16(height) + b"\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    frame = (b"\x21\xf9\x04\x00" + le16(delay) + b"\x00\x00"  # graphic control: the delay
             b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00")  # one pixel of colour 1
    return data + frame * frames + b"\x3b"


def run_tool(*args):
    """The pvimage tool run in the working folder with these arguments, whatever its exit status (skips without a
    tool)."""
    if not TOOL.is_file():
        pytest.skip(f"no pvimage tool at {TOOL} (set PVIMAGE_TOOL)")
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True)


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


@pytest.fixture
def case_blind_folder(tmp_path):
    """A folder blind to case: an exFAT image mounted through FUSE, where root and the packages allow."""
    import shutil as _shutil

    if os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
        pytest.skip("a case-blind folder needs root and /dev/fuse")
    if not all(_shutil.which(tool) for tool in ("mkfs.exfat", "mount.exfat-fuse", "losetup")):
        pytest.skip("a case-blind folder needs exfatprogs, exfat-fuse and losetup")
    image, mount = tmp_path / "exfat.img", tmp_path / "exfat"
    mount.mkdir()
    with open(image, "wb") as file:
        file.truncate(8 << 20)
    subprocess.run(["mkfs.exfat", str(image)], check=True, capture_output=True)
    loop = subprocess.run(["losetup", "-f", "--show", str(image)], capture_output=True, text=True)
    if loop.returncode != 0:
        pytest.skip(f"a case-blind folder: no loop device ({loop.stderr.strip()})")
    device = loop.stdout.strip()
    try:
        if subprocess.run(["mount.exfat-fuse", device, str(mount)], capture_output=True).returncode != 0:
            pytest.skip("a case-blind folder: the exFAT image did not mount")
        try:
            yield mount
        finally:
            subprocess.run(["umount", str(mount)], check=False)
    finally:
        subprocess.run(["losetup", "-d", device], check=False)
