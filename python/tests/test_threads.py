"""The GIL is released while the library works, and the batch helpers."""

import os
import sys
import threading
import time

import numpy
import pytest

import pvimage
import pvimage._pvimage as native


def test_another_thread_runs_while_a_large_image_decodes(large_png):
    path, pixels = large_png
    count = 0
    stop = threading.Event()

    def counter():
        nonlocal count
        while not stop.is_set():
            count += 1
            time.sleep(0)  # hands the GIL back at once

    # With a long switch interval this thread keeps the GIL unless a call
    # gives it up; the counter moves during the decode only if it does.
    interval = sys.getswitchinterval()
    thread = threading.Thread(target=counter)
    thread.start()
    try:
        while count == 0:
            time.sleep(0.001)
        sys.setswitchinterval(30)
        before = count
        decoded = pvimage.read(path)
        during = count - before
    finally:
        sys.setswitchinterval(interval)
        stop.set()
        thread.join()
    assert numpy.array_equal(decoded, pixels)
    assert during > 0


def test_batch_convert_file_writes_as_the_tool_does_and_returns_the_reason(tmp_path, large_png):
    path, pixels = large_png
    out = str(tmp_path)
    assert native._batch_convert_file(str(path), str(tmp_path / "out.bmp"), out, "", "bmp", 0) is None
    back = pvimage.read(tmp_path / "out.bmp")
    assert numpy.array_equal(back[..., :3], pixels[..., :3])
    reason = native._batch_convert_file(str(tmp_path / "missing.png"), str(tmp_path / "x.png"), out, "", "png", 0)
    assert reason == f"cannot read {tmp_path / 'missing.png'}: no such file or directory"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.bmp"]


def test_plan_cluster_batch_names_outputs_and_counts_skips(tmp_path, large_png):
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "a.png").write_bytes(large_png[0].read_bytes())
    (folder / "notes.txt").write_bytes(b"not an image")
    (folder / "sub").mkdir()
    plan = native._plan_cluster_batch([str(folder)], str(tmp_path / "out"), ".jpg", False, False, False, False)
    stat = os.stat(folder / "a.png")
    assert plan.jobs == [(str(folder / "a.png").encode(), str(tmp_path / "out" / "a.jpg").encode(), b"",
                          (stat.st_dev, stat.st_ino))]
    assert (plan.not_images, plan.folders, plan.existing) == (1, 1, 0)


def test_plan_cluster_batch_refuses_writing_over_an_input_without_naming_a_tool_option(tmp_path, large_png):
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "a.png").write_bytes(large_png[0].read_bytes())
    with pytest.raises(pvimage.Error) as refused:
        native._plan_cluster_batch([str(folder)], str(folder), "png", False, False, False, False)
    assert str(refused.value) == f"cannot write {folder / 'a.png'}: it is an input"
