"""The shared table of option texts (tests/data/option_texts.json) through both faces: each text given to the
tool's option, and to the module as the number it stands for (and, as text, to the module's command-line parser),
gives the table's value or the same refusal. tests/host/number_text_test.cpp holds the host's parser to the same
table."""

import json
import re

import numpy
import pytest

import pvimage
from pvimage import _pvimage
from conftest import ROOT, gif_bytes, run_tool

# Random RGBA pixels written as JPEG and BMP, whose lost alpha test_write.py pins.
pytestmark = pytest.mark.filterwarnings("ignore::pvimage.LostAlphaWarning")

CASES = [tuple(case) for case in json.loads((ROOT / "tests" / "data" / "option_texts.json").read_text())["cases"]]
PIXELS = numpy.random.default_rng(23).integers(0, 256, (6, 7, 4), dtype=numpy.uint8)
FRAMES = 200  # one hundredth apart, so that a frame's index is its start in hundredths

# The command that takes each option, before the option's value and after it.
COMMANDS = {
    "quality": (["convert"], ["src.png", "out.jpg"]),
    "compression": (["convert"], ["src.png", "out.png"]),
    "frame": (["convert"], ["anim.gif", "out.png"]),
    "jobs": (["convert", "--quiet", "--to", "png"], ["src.png", "outdir"]),
    "user1": (["wrap"], ["src.png", "out.qbx"]),
    "delay": (["wrap", "--uv", "0,0,1,1"], ["src.png", "out.qbx"]),
    "at": (["frames", "--no-loop"], ["anim.gif", "outdir"]),
}


def is_integer_text(text):
    """Whether `text` is how Python writes some int, so that the module can be given that int."""
    try:
        return str(int(text)) == text
    except ValueError:
        return False


def is_time_text(text, value):
    """Whether a Python number stands for the time `text`: one the table takes, or one Python writes so."""
    try:
        seconds = float(text)
    except ValueError:
        return False
    return value is not None or is_integer_text(text) or repr(seconds) == text


def cases(keep):
    """The cases `keep(option, text, value)` keeps, as pytest parameters named after them."""
    return [pytest.param(*case, id=f"{case[0]}-{case[1]!r}") for case in CASES if keep(*case)]


# The module's command has every option but the time; the module's keywords take the numbers a text stands for
# (a frame is an index there, a time any real number), and have no jobs.
COMMAND_CASES = cases(lambda option, text, value: option != "at")
MODULE_CASES = cases(lambda option, text, value: is_time_text(text, value) if option == "at"
                     else option != "jobs" and is_integer_text(text))


@pytest.fixture
def inputs(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    pvimage.write(PIXELS, "src.png", compression=0)
    (tmp_path / "anim.gif").write_bytes(gif_bytes(FRAMES, 1))
    return tmp_path


def refusal(option, text, row=None):
    """The host's words for a refused text, under the name `option` as spelled (a time when `row` is "at")."""
    row = row or option.lstrip("-").replace("_", "-")
    if row == "at":
        return f"{option} wants a time in seconds, not '{text}'"
    row = _pvimage.OPTIONS[row]
    return f"{option} wants a whole number from {row['low']} to {row['high']}, not '{text}'"


@pytest.mark.parametrize("option, text, value", cases(lambda option, text, value: True))
def test_the_tool_gives_the_tables_value_or_its_refusal(inputs, option, text, value):
    before, after = COMMANDS[option]
    done = run_tool(*before, f"--{option}", text, *after)
    if value is None:
        assert (done.returncode, done.stderr) == (2, f"pvimage: {refusal('--' + option, text)} "
                                                     f"(see pvimage {before[0]} --help)\n")
        return
    if option == "frame" and value >= FRAMES:
        assert (done.returncode, done.stderr) == (1, f"pvimage: cannot read anim.gif: there is no frame {value} "
                                                     f"(the image has {FRAMES})\n")
        return
    assert done.returncode == 0, done.stderr
    if option in ("quality", "compression"):
        fmt = "jpeg" if option == "quality" else "png"
        assert (inputs / after[1]).read_bytes() == pvimage.write(PIXELS, format=fmt, **{option: value})
    elif option == "user1":
        assert pvimage.info("out.qbx").container.user1 == value
    elif option == "delay":
        assert pvimage.info("out.qbx").container.delay == (max(value, 100) if value else 0)
    elif option == "at":
        assert done.stdout == f"outdir/anim_{min(value, FRAMES - 1):03d}.png\n"


@pytest.mark.parametrize("option, text, value", COMMAND_CASES)
def test_the_modules_command_parses_each_text_as_the_tool_does(option, text, value):
    name = "--" + option
    try:
        if option in ("quality", "compression"):
            got = getattr(_pvimage.Settings.from_command_line(**{option: text}), option)
        else:
            got = _pvimage.parse_command_line_number(text, option)
    except ValueError as error:
        assert value is None and str(error) == refusal(name, text)
        return
    assert got == value


@pytest.mark.parametrize("option, text, value", MODULE_CASES)
def test_the_module_gives_the_number_the_same_value_or_refusal(inputs, option, text, value):
    if option == "at":
        seconds = float(text)
        with pvimage.open("anim.gif", loop=False) as anim:
            if value is not None:
                assert anim.index_at(seconds) == anim.index_at(numpy.float64(seconds)) == min(value, FRAMES - 1)
            else:
                with pytest.raises(ValueError, match=f"^{re.escape(refusal('at()', text, 'at'))}$"):
                    anim.index_at(int(text) if is_integer_text(text) else seconds)
        return
    number = int(text)
    if option == "frame":
        # A frame is an index: the host's reason for a frame the image lacks, an IndexError.
        if value is not None and value < FRAMES:
            assert numpy.array_equal(pvimage.read("anim.gif", frame=numpy.int64(number)),
                                     pvimage.read("anim.gif", frame=value))
        else:
            with pytest.raises(IndexError, match=f"^cannot read anim.gif: there is no frame {number} "):
                pvimage.read("anim.gif", frame=number)
        return
    for given in (number, numpy.int64(number)) if -2**63 <= number < 2**63 else (number,):
        try:
            if option in ("quality", "compression"):
                got = getattr(_pvimage.Settings(**{option: given}), option)
            else:
                got = getattr(pvimage.Container(**{option: given}), option)
        except ValueError as error:
            assert value is None and str(error) == refusal(option, text)
            continue
        assert got == value
