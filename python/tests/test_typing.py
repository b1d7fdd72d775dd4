"""The package's types: mypy --strict (Debian's mypy) passes the stubs and a program that uses every public name
(typing_use.py), finds the faults of a program that misuses them, and stubtest holds the stubs to the runtime
(stubtest_allowlist.txt says where they may differ)."""

import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

import pvimage
import pvimage.dask

pytest.importorskip("PIL")  # stubtest imports pvimage.pillow
import pvimage.pillow  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = pathlib.Path(pvimage.__file__).resolve().parent


@pytest.fixture
def mypy(tmp_path):
    if importlib.util.find_spec("mypy") is None:
        pytest.skip("no mypy for this interpreter (scripts/deps.sh installs Debian's mypy)")
    # The package as installed: found on the path, typed by its py.typed.
    env = dict(os.environ, PYTHONPATH=str(PACKAGE.parent))

    def run(*args):
        return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path / "cache"),
                               *map(str, args)], capture_output=True, text=True, cwd=tmp_path, env=env)

    return run


def test_the_package_carries_its_types():
    assert {"py.typed", "__init__.pyi", "_pvimage.pyi", "dask.pyi", "pillow.pyi"} <= set(os.listdir(PACKAGE))


def test_the_stubs_and_a_program_using_every_public_name_pass_mypy_strict(mypy):
    done = mypy("-m", "pvimage", "-m", "pvimage._pvimage", "-m", "pvimage.dask", "-m", "pvimage.pillow")
    assert done.returncode == 0, done.stdout + done.stderr
    done = mypy(HERE / "typing_use.py")
    assert done.returncode == 0, done.stdout + done.stderr
    used = (HERE / "typing_use.py").read_text()
    for module, prefix in ((pvimage, "pvimage."), (pvimage.dask, "pvimage.dask."), (pvimage.pillow, "pvimage.pillow.")):
        assert [name for name in module.__all__ if prefix + name not in used] == []


def test_mypy_finds_the_faults_of_a_program_that_misuses_the_names(mypy, tmp_path):
    faults = {
        'pvimage.read("a.png", mode="ARGB")': 'Argument "mode" to "read" has incompatible type',
        'pvimage.read("a.png", dct="slow")': 'Argument "dct" to "read" has incompatible type',
        'pvimage.read(42)': 'Argument 1 to "read" has incompatible type "int"',
        'pvimage.write(numpy.zeros((2, 2), numpy.uint8), 42)': 'No overload variant of "write" matches',
        'pvimage.open("a.gif").frame(0).pixel': '"Frame" has no attribute "pixel"',
        'pvimage.info("a.png").width.upper()': '"int" has no attribute "upper"',
        'len(pvimage.write(numpy.zeros((2, 2), numpy.uint8), "a.png"))': 'Argument 1 to "len" has incompatible type "None"',
    }
    program = tmp_path / "misuse.py"
    program.write_text("import numpy\nimport pvimage\n" + "".join(line + "\n" for line in faults))
    done = mypy(program)
    assert done.returncode == 1
    for number, (line, fault) in enumerate(faults.items(), 3):
        assert f"misuse.py:{number}: error: {fault}" in done.stdout, (line, done.stdout)


def test_stubtest_holds_the_stubs_to_the_runtime(mypy, tmp_path):
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "--concise", "--allowlist",
                           str(HERE / "stubtest_allowlist.txt"), "pvimage"],
                          capture_output=True, text=True, cwd=tmp_path,
                          env=dict(os.environ, PYTHONPATH=str(PACKAGE.parent)))
    assert done.returncode == 0, done.stdout + done.stderr
