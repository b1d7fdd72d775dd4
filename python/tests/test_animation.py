"""Animations: frames by iteration, by index and by time agree; one
animation shared by two threads."""

import re
import threading

import numpy
import pytest

import pvimage
from conftest import corpus_file, gif_bytes

GIF = "gif/image-gif/tests/samples/moon_impact.gif"


def test_frames_by_iteration_index_and_time_agree():
    path = corpus_file(GIF)
    with pvimage.open(path) as anim:
        frames = list(anim)
        assert [f.index for f in frames] == list(range(len(anim)))
        assert len(frames) == pvimage.info(path).n_frames > 1
        for f in reversed(frames):  # backwards: every request rereads the stream
            assert numpy.array_equal(anim.frame(f.index).pixels, f.pixels)
            assert numpy.array_equal(anim.at(f.start).pixels, f.pixels)
            assert anim.index_at(f.start) == f.index
            assert numpy.array_equal(pvimage.read(path, frame=f.index), f.pixels)
        assert [f.start for f in frames] == list(anim.frame_starts)
        assert sum(f.duration for f in frames) == pytest.approx(anim.duration)


def test_each_frame_is_a_new_array_and_out_reuses_one():
    with pvimage.open(corpus_file(GIF)) as anim:
        first, again = anim.frame(0).pixels, anim.frame(0).pixels
        assert first is not again and numpy.array_equal(first, again)
        out = numpy.empty_like(first)
        assert anim.frame(3, out=out).pixels is out
        assert anim.at(anim.frame_starts[2], out=out).pixels is out
        assert numpy.array_equal(out, anim.frame(2).pixels)


def test_time_wraps_with_loop_and_stops_without():
    with pvimage.open(corpus_file(GIF)) as anim:
        last = len(anim) - 1
        assert anim.index_at(anim.duration) == 0
        anim.loop = False
        assert anim.index_at(anim.duration * 3) == last
        assert numpy.array_equal(anim.at(anim.duration * 3).pixels, anim.frame(last).pixels)
        assert len(list(anim)) == len(anim)  # iteration ignores loop


def test_times_are_truncated_to_hundredths():
    with pvimage.open(corpus_file(GIF)) as anim:
        second = anim.frame_starts[1]
        assert anim.index_at(second - 0.001) == 0
        assert anim.index_at(second) == 1


def test_a_frame_is_due_once_its_start_has_passed_as_the_tool_says(tmp_path, tool):
    # Frames 15 hundredths apart: 0.149 s is still frame 0 (the tool rounded it to 0.15 once).
    path = tmp_path / "steps.gif"
    path.write_bytes(gif_bytes(4, 15))
    with pvimage.open(path, loop=False) as anim:
        for seconds, due in [(0, 0), (0.149, 0), (0.15, 1), (numpy.float32(0.3), 2), (numpy.float64(0.45), 3),
                             (numpy.int64(1), 3), (10**7, 3)]:
            assert anim.index_at(seconds) == due, seconds
            printed = tool("frames", "--no-loop", "--at", str(float(seconds)), path, tmp_path / f"at{seconds}")
            assert printed.endswith(f"steps_{due:03d}.png\n"), (seconds, printed)
        anim.loop = True
        assert anim.index_at(0.6) == 0 and anim.index_at(0.749) == 0 and anim.index_at(0.75) == 1


@pytest.mark.parametrize("seconds, error, message", [
    ("1", TypeError, "at() takes a number of seconds, not str"),
    (True, TypeError, "at() takes a number of seconds, not bool"),
    (numpy.True_, TypeError, "at() takes a number of seconds, not bool_"),
    (-1, ValueError, "at() wants a time in seconds, not '-1'"),
    (-0.5, ValueError, "at() wants a time in seconds, not '-0.5'"),
    (float("inf"), ValueError, "at() wants a time in seconds, not 'inf'"),
    (2**40, ValueError, "at() wants a time in seconds, not '1099511627776'"),
])
def test_times_the_host_refuses(seconds, error, message):
    with pvimage.open(corpus_file(GIF)) as anim:
        for call in (anim.at, anim.index_at):
            with pytest.raises(error, match=f"^{re.escape(message)}$"):
                call(seconds)


def test_a_containers_rectangles_play_as_frames_of_their_own_size():
    pixels = numpy.random.default_rng(3).integers(0, 256, (10, 12, 4), dtype=numpy.uint8)
    rects = ((0, 0, 4, 3), (4, 3, 12, 10))
    data = pvimage.write(pixels, format="png", container=pvimage.Container(rects=rects, delay=100))
    with pvimage.open(data) as anim:
        assert (len(anim), anim.width, anim.height, anim.frame_starts, anim.duration) == (2, 12, 10, (0, 1), 2)
        frames = list(anim)
        for frame, (left, top, right, bottom) in zip(frames, rects):
            assert numpy.array_equal(frame.pixels, pixels[top:bottom, left:right])
        assert numpy.array_equal(anim.at(1.5).pixels, frames[1].pixels)
        assert numpy.array_equal(anim.frame(numpy.int64(0)).pixels, frames[0].pixels)


def test_info_and_animation_give_the_same_timeline():
    for relative in (GIF, "gif/giflib/pic/porsche.gif", "png/pngsuite/basn6a08.png"):
        path = corpus_file(relative)
        info = pvimage.info(path)
        with pvimage.open(path) as anim:
            assert (anim.n_frames, anim.duration, anim.frame_starts, anim.frame_durations) == \
                (info.n_frames, info.duration, info.frame_starts, info.frame_durations), relative


def test_a_still_image_is_one_frame_of_duration_zero():
    path = corpus_file("jpeg/libjpeg-turbo/testorig.jpg")
    with pvimage.open(path, mode="BGRA") as anim:
        assert (len(anim), anim.duration, anim.frame_starts) == (1, 0, (0.0,))
        assert numpy.array_equal(anim.at(12.5).pixels, pvimage.read(path, mode="BGRA"))
        (frame,) = list(anim)
        assert frame.index == 0 and frame.duration == 0


def test_a_closed_animation_refuses_frames():
    anim = pvimage.open(corpus_file(GIF))
    anim.close()
    with pytest.raises(ValueError, match="closed"):
        anim.frame(0)


def test_two_threads_on_one_animation_get_the_frames_one_thread_gets():
    path = corpus_file(GIF)
    with pvimage.open(path) as anim:
        expected = [f.pixels for f in anim]
    with pvimage.open(path) as anim:
        failures = []

        def play(order):
            for _ in range(3):
                for i in order:
                    if not numpy.array_equal(anim.frame(i).pixels, expected[i]):
                        failures.append(i)

        forward = list(range(len(expected)))
        threads = [threading.Thread(target=play, args=(o,)) for o in (forward, forward[::-1])]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert failures == []


def same_frame(a, b):
    return a[:3] == b[:3] and numpy.array_equal(a.pixels, b.pixels)


def test_indexing_frame_at_and_iteration_give_the_same_frames():
    with pvimage.open(corpus_file(GIF)) as anim:
        frames = list(anim)
        n = len(frames)
        for f in frames:
            assert isinstance(anim.frame(f.index), pvimage.Frame)
            for other in (anim[f.index], anim[f.index - n], anim.frame(f.index), anim.at(f.start),
                          anim.at(f.start + f.duration / 2)):
                assert same_frame(other, f)
        assert anim[numpy.int64(-1)].index == n - 1


@pytest.mark.parametrize("index, error, message", [
    (14, IndexError, "there is no frame 14 (the image has 14)"),
    (-15, IndexError, "there is no frame -15 (the image has 14)"),
    (True, TypeError, "a frame index is an integer, not bool"),
    (1.0, TypeError, "a frame index is an integer, not float"),
    (slice(0, 2), TypeError, "an Animation takes one frame index, not a slice"),
])
def test_an_index_past_either_end_is_the_hosts_index_error(index, error, message):
    path = corpus_file(GIF)
    with pvimage.open(path) as anim:
        assert len(anim) == 14
        with pytest.raises(error, match=re.escape(message)):
            anim[index]
        if error is IndexError:
            with pytest.raises(IndexError, match=f"^cannot read {re.escape(str(path))}: "):
                anim[index]


def test_info_is_what_info_says_from_what_open_read(tmp_path):
    rects = pvimage.write(numpy.zeros((10, 12, 4), numpy.uint8) + 255, format="png",
                          container=pvimage.Container(rects=((0, 0, 4, 3), (4, 3, 12, 10)), delay=100, user1=5))
    (tmp_path / "rects.qbx").write_bytes(rects)
    for path in (corpus_file(GIF), corpus_file("png/pngsuite/basn6a08.png"),
                 corpus_file("jpeg/pillow/hopper_orientation_6.jpg"), tmp_path / "rects.qbx"):
        expected = pvimage.info(path)
        copy = tmp_path / f"copy{path.suffix}"
        copy.write_bytes(path.read_bytes())
        anim = pvimage.open(copy)
        copy.write_bytes(b"not the image any more")  # info comes from what open() read
        assert anim.info == expected, path
        assert anim.format == expected.format
        anim.close()
        assert anim.info == expected


def test_the_format_is_that_of_the_file():
    with pvimage.open(corpus_file(GIF)) as gif, pvimage.open(corpus_file("png/pngsuite/basn6a08.png")) as png:
        assert (gif.format, png.format) == ("GIF", "PNG")
    with pvimage.open(pvimage.wrap(corpus_file("png/pngsuite/basn6a08.png"), pvimage.Container())) as qbx:
        assert qbx.format == "QBX"
