"""The batch on Dask: a LocalCluster of two worker processes converts a folder
as the tool does, reports failures per file, survives a worker killed
mid-batch, and refuses what it cannot do before anything runs."""

import dataclasses
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

import numpy
import pytest

import pvimage
from conftest import TOOL, corpus_file

distributed = pytest.importorskip("distributed")
pvdask = pytest.importorskip("pvimage.dask")

# One file of each format the library reads.
FILES = {
    "alpha.png": "png/pngsuite/basn6a08.png",
    "photo.jpg": "jpeg/libjpeg-turbo/testorig.jpg",
    "rgb.bmp": "bmp/bmpsuite/g/rgb24.bmp",
    "car.gif": "gif/giflib/pic/porsche.gif",
}


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, memory_limit="512MiB", dashboard_address=None
    )
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


@pytest.fixture
def folder(tmp_path):
    """A folder of images of every format, a text file and a cut PNG."""
    folder = tmp_path / "in"
    folder.mkdir()
    for name, relative in FILES.items():
        shutil.copy(corpus_file(relative), folder / name)
    png = (folder / "alpha.png").read_bytes()
    pvimage.wrap(png, pvimage.Container(), folder / "boxed.qbx")
    (folder / "notes.txt").write_text("not an image\n")
    (folder / "cut.png").write_bytes(png[: len(png) // 2])
    return folder


def tree(path):
    return sorted(str(p.relative_to(path)) for p in path.rglob("*"))


def png_header_only(width, height):
    """A PNG whose header claims `width` x `height` RGBA pixels, and no pixel data worth the name."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0")) + chunk(b"IEND", b"")


def test_folder_converts_to_the_tools_pixels_with_the_cut_file_as_a_failure(client, folder, tmp_path):
    outdir = tmp_path / "out"
    before = tree(tmp_path)
    report = pvdask.convert(folder, outdir, to="png", client=client)

    assert report.converted == 5 and report.skipped == 1 and report.existing == 0
    assert [os.path.basename(source) for source, _ in report.failures] == ["cut.png"]
    assert report.failures[0][1].startswith(f"cannot read {folder / 'cut.png'}: ")
    assert all(set(vars(r)) == {"source", "output", "ok", "reason", "seconds"} for r in report.records)
    # Nothing outside outdir; inside it, the outputs alone (no temporary or probe file).
    assert [p for p in tree(tmp_path) if not p.startswith("out")] == before
    assert sorted(os.listdir(outdir)) == ["alpha.png", "boxed.png", "car.png", "photo.png", "rgb.png"]

    if not TOOL.is_file():
        pytest.skip(f"no pvimage tool at {TOOL} (set PVIMAGE_TOOL)")
    reference = tmp_path / "tool"
    done = subprocess.run([str(TOOL), "convert", "--quiet", "--to", "png", str(folder), str(reference)])
    assert done.returncode == 1  # the cut file
    assert sorted(os.listdir(reference)) == sorted(os.listdir(outdir))
    for name in os.listdir(outdir):
        assert numpy.array_equal(pvimage.read(outdir / name), pvimage.read(reference / name)), name

    again = pvdask.convert(folder, outdir, to="png", client=client, skip_existing=True)
    assert again.converted == 0 and again.existing == 5
    assert [os.path.basename(r.source) for r in again.records] == ["cut.png"]


def test_the_report_tells_what_was_left_out_in_the_tools_words_under_the_modules_names(client, folder, tmp_path):
    (folder / "sub").mkdir()
    os.symlink(folder / "rgb.bmp", folder / "linked.bmp")
    report = pvdask.convert(folder, tmp_path / "out", to="bmp", client=client)
    left_out = "1 file that is not an image, 1 folder ({} converts it), 1 link to a file ({} follows it)"
    assert report.skipped_text() == "; skipped " + left_out.format("recursive=True", "follow_links=True")
    assert report.summary().startswith("1 of 6 files failed, in ")
    # The command names its own options, as the tool does.
    commanded = dataclasses.replace(report, _command_line=True)
    assert commanded.skipped_text() == "; skipped " + left_out.format("--recursive", "--follow-links")
    if TOOL.is_file():
        done = subprocess.run([str(TOOL), "convert", "--to", "bmp", str(folder), str(tmp_path / "tool")],
                              capture_output=True, text=True)
        tool_line = done.stderr.splitlines()[-1]
        assert tool_line.startswith("pvimage: 1 of 6 files failed, in ")
        assert tool_line.endswith(commanded.skipped_text())
    empty = tmp_path / "empty"
    empty.mkdir()
    (empty / "notes.txt").write_text("not an image\n")
    with pytest.raises(pvimage.Error, match="^no images to convert; skipped 1 file that is not an image$"):
        pvdask.convert(empty, tmp_path / "none", client=client)


def test_a_worker_killed_mid_batch_loses_no_file(client, folder, tmp_path):
    outdir = tmp_path / "out"
    marker = tmp_path / "killed-once"
    chosen = str(folder / "photo.jpg")

    def convert_or_die(source, output, outdir_bytes, folder_bytes, to, max_bytes, token, **settings):
        # On its first try for the chosen file, the task leaves a temporary
        # file as a conversion cut short would, and ends its worker process.
        if os.fsdecode(source) == chosen and not marker.exists():
            marker.touch()
            head, name = os.path.split(os.fsdecode(output))
            open(os.path.join(head, f".{name}.tmp-{token}-12345"), "wb").close()
            os._exit(1)
        return pvimage._pvimage._batch_convert_file(source, output, outdir_bytes, folder_bytes, to, max_bytes,
                                                    token=token, **settings)

    report = pvdask.convert(folder, outdir, client=client, files_per_task=1, _convert_file=convert_or_die)

    assert marker.exists()
    assert report.converted == 5 and [os.path.basename(s) for s, _ in report.failures] == ["cut.png"]
    assert sorted(os.listdir(outdir)) == ["alpha.png", "boxed.png", "car.png", "photo.png", "rgb.png"]


def test_a_frame_larger_than_the_workers_memory_limit_is_refused_after_its_header(client, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "huge.png").write_bytes(png_header_only(16000, 16000))  # a 977 MiB frame, past 512 MiB
    report = pvdask.convert(folder, tmp_path / "out", client=client)
    [(source, reason)] = report.failures
    assert ("the job needs 1956 MiB (the 16000 x 16000 frame 977 MiB, the encoded output 980 MiB), more than the "
            "worker's memory limit leaves") in reason
    assert os.listdir(tmp_path / "out") == []


def test_what_a_job_makes_counts_against_the_memory_limit_not_only_the_frame(client, tmp_path):
    # One pixel asked to become 16383 x 16383: the output, not the frame.
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "one.png").write_bytes(png_header_only(1, 1))
    report = pvdask.convert(folder, tmp_path / "out", client=client, resize="16383x16383")
    [(source, reason)] = report.failures
    assert "(the 1 x 1 frame under 1 MiB, the turned or resized copy 1024 MiB, the encoded output 1027 MiB)" in reason
    assert os.listdir(tmp_path / "out") == []


def test_two_inputs_that_would_write_one_output_are_refused_naming_both(client, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    shutil.copy(corpus_file(FILES["alpha.png"]), folder / "a.png")
    shutil.copy(corpus_file(FILES["photo.jpg"]), folder / "a.jpg")
    with pytest.raises(pvimage.Error, match=r"both .*a\.jpg and .*a\.png would write it \(keep_extension=True keeps"):
        pvdask.convert(folder, tmp_path / "out", to="bmp", client=client)
    assert not (tmp_path / "out").exists()
    report = pvdask.convert(folder, tmp_path / "out", to="bmp", client=client, keep_extension=True)
    assert sorted(os.listdir(tmp_path / "out")) == ["a.jpg.bmp", "a.png.bmp"] and report.ok


def test_a_worker_with_another_pvimage_is_refused_before_anything_runs(client, folder, tmp_path, monkeypatch):
    monkeypatch.setattr(pvdask, "__version__", "0.0-elsewhere")
    with pytest.raises(pvdask.ClusterError, match=r"worker tcp://.* imports pvimage .*, this process 0.0-elsewhere"):
        pvdask.convert(folder, tmp_path / "out", client=client)
    assert os.listdir(tmp_path / "out") == []


def test_output_settings_reach_every_output(client, folder, tmp_path):
    (folder / "cut.png").unlink()
    outdir = tmp_path / "out"
    report = pvdask.convert(folder, outdir, to="jpg", client=client, fit="32x", quality=40, dct="accurate",
                            optimize=True)
    assert report.converted == 5 and report.ok
    for name in os.listdir(outdir):
        assert pvimage.info(outdir / name).width == 32, name
    if not TOOL.is_file():
        pytest.skip(f"no pvimage tool at {TOOL} (set PVIMAGE_TOOL)")
    reference = tmp_path / "tool"
    subprocess.run([str(TOOL), "convert", "--quiet", "--to", "jpg", "--fit", "32x", "--quality", "40", "--dct",
                    "accurate", "--optimize", str(folder), str(reference)], check=True)
    for name in os.listdir(outdir):
        assert (outdir / name).read_bytes() == (reference / name).read_bytes(), name


@pytest.mark.parametrize("settings, error, message", [
    ({"tint": "red"}, TypeError, "unexpected keyword argument 'tint'"),
    ({"quality": 101}, ValueError, "^quality wants a whole number from 1 to 100, not '101'$"),
    ({"resize": "4x4", "fit": "2x"}, ValueError, "^resize and fit cannot be given together$"),
    ({"fit": 32}, TypeError, 'fit= is a "WxH" string or a \\(width, height\\) pair, not 32'),
    ({"dct": "slow"}, ValueError, "^dct wants fast or accurate, not 'slow'$"),
    ({"dct": 1}, TypeError, '^dct= is "fast", "accurate" or None, not int$'),
])
def test_unknown_or_refused_settings_raise_before_anything_runs(folder, tmp_path, settings, error, message):
    def never(*args, **kwargs):
        raise AssertionError("a task ran")

    # No client: a refused setting never gets as far as starting a cluster.
    with pytest.raises(error, match=message):
        pvdask.convert(folder, tmp_path / "out", _convert_file=never, **settings)
    assert not (tmp_path / "out").exists()


def test_imread_stacks_frame_0_of_each_file_as_rgba(client, tmp_path):
    pictures = numpy.random.default_rng(20).integers(0, 256, (3, 24, 40, 4), dtype=numpy.uint8)
    for i, picture in enumerate(pictures):
        pvimage.write(picture, tmp_path / f"frame{i}.png")
    stack = pvdask.imread(str(tmp_path / "frame*.png"))
    assert stack.shape == (3, 24, 40, 4) and stack.dtype == numpy.uint8
    assert numpy.array_equal(stack.compute(), pictures)


def test_the_command_against_the_clusters_scheduler(client, folder, tmp_path):
    outdir = tmp_path / "out"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run(
        [sys.executable, "-m", "pvimage", "convert", "--scheduler", client.scheduler.address, "--to", "bmp",
         str(folder), str(outdir)],
        capture_output=True, text=True, env=env,
    )
    assert done.returncode == 1, done.stderr
    lines = done.stderr.splitlines()
    assert lines[0].startswith(f"pvimage: cannot read {folder / 'cut.png'}: ")
    assert lines[-1].startswith("pvimage: 1 of 6 files failed, in ")
    assert lines[-1].endswith(" s; skipped 1 file that is not an image")
    assert sorted(os.listdir(outdir)) == ["alpha.bmp", "boxed.bmp", "car.bmp", "photo.bmp", "rgb.bmp"]


def test_the_command_passes_the_output_settings_and_names_its_own_options(client, folder, tmp_path):
    (folder / "cut.png").unlink()
    outdir = tmp_path / "out"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))

    def command(*args):
        return subprocess.run([sys.executable, "-m", "pvimage", "convert", "--scheduler", client.scheduler.address,
                               *map(str, args)], capture_output=True, text=True, env=env)

    done = command("--to", "png", "--fit", "x16", "--compression", "0", folder, outdir)
    assert done.returncode == 0, done.stderr
    assert all(pvimage.info(outdir / name).height == 16 for name in os.listdir(outdir))
    done = command("--quality", "0", folder, tmp_path / "refused")
    assert (done.returncode, done.stderr) == (2, "pvimage: --quality wants a whole number from 1 to 100, not '0'\n")
    done = command("--dct", "slow", folder, tmp_path / "refused")
    assert (done.returncode, done.stderr) == (2, "pvimage: --dct wants fast or accurate, not 'slow'\n")
    done = command("--optimize", "--no-optimize", folder, tmp_path / "refused")
    assert (done.returncode, done.stderr) == (2, "pvimage: --optimize and --no-optimize cannot be given together\n")
    if TOOL.is_file():
        for flag in ("--optimize", "--no-optimize"):
            done = command("--quiet", "--to", "jpg", "--quality", "50", flag, folder, tmp_path / flag)
            assert done.returncode == 0, done.stderr
            subprocess.run([str(TOOL), "convert", "--quiet", "--to", "jpg", "--quality", "50", flag, str(folder),
                            str(tmp_path / ("tool" + flag))], check=True)
            for name in os.listdir(tmp_path / flag):
                assert (tmp_path / flag / name).read_bytes() == (tmp_path / ("tool" + flag) / name).read_bytes()
    shutil.copy(folder / "rgb.bmp", folder / "alpha.bmp")
    done = command(folder, tmp_path / "clash")
    assert done.returncode == 1 and done.stderr.endswith(" would write it (--keep-extension keeps them apart)\n")


def test_the_command_on_a_cluster_of_its_own(folder, tmp_path):
    (folder / "cut.png").unlink()
    outdir = tmp_path / "out"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-m", "pvimage", "convert", "--workers", "1", str(folder), str(outdir)],
                          capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(f"converted 5 files into {outdir} in ")
    assert done.stdout.endswith(" s; skipped 1 file that is not an image\n")


def test_a_link_swapped_in_below_outdir_gets_no_byte_outside_it(client, tmp_path):
    # The plan saw a real folder; by the time the job runs it is a link.
    folder = tmp_path / "in" / "sub"
    folder.mkdir(parents=True)
    shutil.copy(corpus_file(FILES["alpha.png"]), folder / "a.png")
    victim = tmp_path / "victim"
    victim.mkdir()
    outdir = tmp_path / "out"

    def swap_then_convert(source, output, outdir_bytes, folder_bytes, to, max_bytes, **kwargs):
        sub = os.path.join(os.fsdecode(outdir_bytes), os.fsdecode(folder_bytes))
        os.rename(sub, sub + ".moved")
        os.symlink(victim, sub)
        return pvimage._pvimage._batch_convert_file(source, output, outdir_bytes, folder_bytes, to, max_bytes,
                                                    **kwargs)

    report = pvdask.convert(tmp_path / "in", outdir, client=client, recursive=True, _convert_file=swap_then_convert)
    [(source, reason)] = report.failures
    assert reason == f"cannot write {outdir / 'sub' / 'a.png'}: {outdir / 'sub'} is a symbolic link; outputs stay inside {outdir}"
    assert os.listdir(victim) == []


def test_a_fifo_swapped_in_for_a_listed_input_is_refused_not_waited_on(client, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    shutil.copy(corpus_file(FILES["alpha.png"]), folder / "a.png")

    def swap_then_convert(source, output, *args, **kwargs):
        os.remove(source)
        os.mkfifo(source)
        return pvimage._pvimage._batch_convert_file(source, output, *args, **kwargs)

    report = pvdask.convert(folder, tmp_path / "out", client=client, _convert_file=swap_then_convert)
    [(source, reason)] = report.failures
    assert reason == f"cannot read {folder / 'a.png'}: it is a FIFO now, no longer the regular file the batch planned"


def test_the_sweeps_remove_only_this_batchs_temporaries_and_stale_ones(tmp_path):
    outdir = tmp_path / "out"
    outdir.mkdir()
    jobs = [("in/a.png", str(outdir / "a.png"), "", None)]
    day = pvdask.STALE_TEMPORARY_SECONDS
    names = {  # name: (age in seconds, left by the sweep at the start, left by this batch's own at its end)
        ".a.png.tmp-ownbatch-1": (0, True, False),
        ".a.png.tmp-another1-2": (0, True, True),
        ".a.png.tmp-another1-3": (day + 60, False, True),
        ".a.png.tmp-4": (0, True, True),
        ".a.png.tmp-5": (day + 60, False, True),
        ".b.png.tmp-another1-6": (day + 60, True, True),
        "a.png": (day + 60, True, True),
    }

    def plant():
        for name, (age, _, _) in names.items():
            path = outdir / name
            path.write_bytes(b"")
            os.utime(path, (time.time() - age, time.time() - age))

    plant()
    pvdask._remove_temporaries(jobs)
    assert sorted(os.listdir(outdir)) == sorted(name for name, (_, start, _) in names.items() if start)
    for name in os.listdir(outdir):
        os.remove(outdir / name)
    plant()
    pvdask._remove_temporaries(jobs, "ownbatch")
    assert sorted(os.listdir(outdir)) == sorted(name for name, (_, _, end) in names.items() if end)


def test_two_overlapping_batches_into_one_folder_keep_each_others_files(client, tmp_path):
    # Both batches write f0.png: the first is mid-write (its temporary file
    # exists) while the second one runs from start to end.
    first, second = tmp_path / "first", tmp_path / "second"
    for folder, count in ((first, 1), (second, 3)):
        folder.mkdir()
        for i in range(count):
            shutil.copy(corpus_file(FILES["alpha.png"]), folder / f"f{i}.png")
    outdir = tmp_path / "out"
    writing, done = tmp_path / "first-writing", tmp_path / "second-done"

    def write_slowly(source, output, outdir_bytes, folder_bytes, to, max_bytes, token, **kwargs):
        head, name = os.path.split(os.fsdecode(output))
        temporary = os.path.join(head, f".{name}.tmp-{token}-1")
        open(temporary, "wb").close()
        writing.touch()
        for _ in range(1200):  # until the second batch has ended
            if done.exists():
                break
            time.sleep(0.05)
        kept = os.path.exists(temporary)
        if kept:
            os.remove(temporary)
        reason = pvimage._pvimage._batch_convert_file(source, output, outdir_bytes, folder_bytes, to, max_bytes,
                                                      token=token, **kwargs)
        return reason if kept else "the other batch removed this one's temporary file"

    reports = []
    worker = threading.Thread(target=lambda: reports.append(
        pvdask.convert(first, outdir, client=client, _convert_file=write_slowly)))
    worker.start()
    for _ in range(1200):
        if writing.exists():
            break
        time.sleep(0.05)
    try:
        assert writing.exists(), "the first batch never started writing"
        assert pvdask.convert(second, outdir, client=client).ok
    finally:
        done.touch()
        worker.join()
    [report] = reports
    assert report.ok, report.failures
    assert sorted(os.listdir(outdir)) == ["f0.png", "f1.png", "f2.png"]


def test_outputs_a_case_blind_folder_takes_as_one_are_refused_naming_both(client, tmp_path, case_blind_folder):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    shutil.copy(corpus_file(FILES["alpha.png"]), tmp_path / "a" / "Photo.png")
    shutil.copy(corpus_file(FILES["alpha.png"]), tmp_path / "b" / "photo.png")
    outdir = case_blind_folder / "out"
    with pytest.raises(pvimage.Error, match=r"^cannot write .*/out/photo\.bmp: both .*/a/Photo\.png and "
                                            r".*/b/photo\.png would write it$"):
        pvdask.convert([tmp_path / "a" / "Photo.png", tmp_path / "b" / "photo.png"], outdir, to="bmp", client=client)
    assert os.listdir(outdir) == []


def test_the_commands_help_says_how_tasks_are_made_and_names_one_output_folder():
    done = subprocess.run([sys.executable, "-m", "pvimage", "convert", "--help"], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), COLUMNS="200"))
    assert done.returncode == 0, done.stderr
    usage, text = done.stdout.split("\n\n", 1)
    assert usage.endswith(" IN [IN ...] OUTDIR")
    assert f"each task converts up to {pvdask.MAX_FILES_PER_TASK} files" in " ".join(text.split())
    assert pvdask._group_size(10_000, 1) == pvdask.MAX_FILES_PER_TASK
    done = subprocess.run([sys.executable, "-m", "pvimage", "convert", "in"], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert done.returncode == 2 and done.stderr.endswith("the following arguments are required: OUTDIR\n")
