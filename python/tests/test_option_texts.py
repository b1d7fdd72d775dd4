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

CASES = [tuple(case) for case in json.loads((ROOT / "tests" / "data" / "option_texts.json").read_text())["cases"]]
IDS = [f"{option}-{text!r}" for option, text, _ in CASES]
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


def is_integer_text(text):
    """Whether `text` is how Python writes some int, so that the module can be given that int."""
    try:
        return str(int(text)) == text
    except ValueError:
        return False


@pytest.mark.parametrize("option, text, value", CASES, ids=IDS)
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


@pytest.mark.parametrize("option, text, value", CASES, ids=IDS)
def test_the_modules_command_parses_each_text_as_the_tool_does(option, text, value):
    name = "--" + option
    if option == "at":
        pytest.skip("python3 -m pvimage has no time option")
    try:
        if option in ("quality", "compression"):
            got = getattr(_pvimage.Settings.from_command_line(**{option: text}), option)
        else:
            got = _pvimage.parse_command_line_number(text, option)
    except ValueError as error:
        assert value is None and str(error) == refusal(name, text)
        return
    assert got == value


@pytest.mark.parametrize("option, text, value", CASES, ids=IDS)
def test_the_module_gives_the_number_the_same_value_or_refusal(inputs, option, text, value):
    if option == "at":
        try:
            seconds = float(text)
        except ValueError:
            pytest.skip("no Python number stands for this text")
        with pvimage.open("anim.gif", loop=False) as anim:
            if value is not None:
                assert anim.index_at(seconds) == anim.index_at(numpy.float64(seconds)) == min(value, FRAMES - 1)
            elif is_integer_text(text) or repr(seconds) == text:
                with pytest.raises(ValueError, match=f"^{re.escape(refusal('at()', text, 'at'))}$"):
                    anim.index_at(int(text) if is_integer_text(text) else seconds)
        return
    if not is_integer_text(text):
        pytest.skip("no Python int stands for this text")
    number = int(text)
    keyword = {"quality": "quality", "compression": "compression", "user1": "user1", "delay": "delay"}.get(option)
    if option == "frame":
        # A frame is an index: the host's reason for a frame the image lacks, an IndexError.
        if value is not None and value < FRAMES:
            assert numpy.array_equal(pvimage.read("anim.gif", frame=numpy.int64(number)),
                                     pvimage.read("anim.gif", frame=value))
        else:
            with pytest.raises(IndexError, match=f"^cannot read anim.gif: there is no frame {number} "):
                pvimage.read("anim.gif", frame=number)
        return
    if keyword is None:
        pytest.skip(f"the module has no {option}")
    for given in (number, numpy.int64(number)) if -2**63 <= number < 2**63 else (number,):
        try:
            if option in ("quality", "compression"):
                got = getattr(_pvimage.Settings(**{keyword: given}), keyword)
            else:
                got = getattr(pvimage.Container(**{keyword: given}), keyword)
        except ValueError as error:
            assert value is None and str(error) == refusal(keyword, text)
            continue
        assert got == value
