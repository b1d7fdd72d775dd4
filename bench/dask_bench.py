"""Files per second converting the same JPEGs to BMP: the tool's batch with
--jobs N against pvimage.dask.convert on a LocalCluster of N worker
processes (one thread each), N = 1, 2, 4, 8, ... up to the core count.

Usage: dask_bench.py TOOL [--files 500] [--runs 3] [--workdir DIR]
Prints a Markdown table. Dask's nanny sets MALLOC_TRIM_THRESHOLD_=65536 in
the workers' environment (and in the process that runs the nanny); that
turns off glibc's adaptive mmap threshold, so every decoded frame is a fresh
mmap and its pages are faulted in again. The Dask batch is measured with the
nanny's default environment and without that variable; the tool always runs
with the environment this script started with. Cluster start-up is not timed (a real cluster is
already running); each figure is the best of --runs runs into an empty
folder. BMP output, so that no encoder setting decides the figures.
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time

import numpy

import pvimage
import pvimage.dask as pvdask


def make_jpegs(folder, count):
    """`count` one-megapixel (1250 x 800) JPEGs: a gradient with noise, a little different each."""
    os.makedirs(folder, exist_ok=True)
    rng = numpy.random.default_rng(20)
    y, x = numpy.mgrid[0:800, 0:1250]
    base = numpy.stack([x * 255 // 1249, y * 255 // 799, (x + y) * 255 // 2048, numpy.full_like(x, 255)], axis=-1)
    for i in range(count):
        noise = rng.integers(0, 24, base.shape[:2] + (1,))
        picture = numpy.clip(base + noise - 12 + i % 16, 0, 255).astype(numpy.uint8)
        picture[..., 3] = 255
        pvimage.write(picture, os.path.join(folder, f"photo{i:04d}.jpg"))


def best(runs, once, outdir):
    times = []
    for _ in range(runs):
        shutil.rmtree(outdir, ignore_errors=True)
        start = time.perf_counter()
        once()
        times.append(time.perf_counter() - start)
    shutil.rmtree(outdir, ignore_errors=True)
    return min(times)


def main():
    import dask
    import distributed

    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workdir")
    args = parser.parse_args()

    # Kept before any nanny changes this process's environment.
    clean = dict(os.environ)
    defaults = dask.config.get("distributed.nanny.pre-spawn-environ")
    untrimmed = {key: value for key, value in defaults.items() if key != "MALLOC_TRIM_THRESHOLD_"}
    cores = os.cpu_count() or 1
    counts = [n for n in (1, 2, 4, 8, 16, 32, 64) if n <= cores]
    if counts[-1] != cores:
        counts.append(cores)
    work = args.workdir or tempfile.mkdtemp(prefix="pvimage-dask-bench-")
    inputs, outdir = os.path.join(work, "in"), os.path.join(work, "out")
    make_jpegs(inputs, args.files)
    print(f"{args.files} JPEGs of 1250 x 800 to BMP, {cores} cores, best of {args.runs} runs\n")
    print("| N | tool --jobs N | Dask, N workers | Dask / tool | Dask, one file a task "
          "| Dask, no trim threshold (local_cluster) | that / tool |")
    print("|---|---|---|---|---|---|---|")
    try:
        for n in counts:
            tool = best(args.runs, lambda: subprocess.run(
                [args.tool, "convert", "--quiet", "--jobs", str(n), "--to", "bmp", inputs, outdir], check=True,
                env=clean), outdir)
            figures = []
            for environ in (defaults, untrimmed):
                # The last nanny set its variables in this process too.
                os.environ.clear()
                os.environ.update(clean)
                with dask.config.set({"distributed.nanny.pre-spawn-environ": environ}):
                    cluster = distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                                       dashboard_address=None)
                with distributed.Client(cluster) as client:
                    def run(per_task=None):
                        report = pvdask.convert(inputs, outdir, to="bmp", client=client, files_per_task=per_task)
                        assert report.converted == args.files and report.ok, report.summary()

                    run()  # warm: workers import pvimage, the files are in the page cache
                    shutil.rmtree(outdir)
                    figures.append(best(args.runs, run, outdir))
                    if environ is defaults:
                        figures.append(best(args.runs, lambda: run(1), outdir))
                cluster.close()
            grouped, single, untrimmed_time = figures
            files = args.files
            print(f"| {n} | {files / tool:.0f} | {files / grouped:.0f} | {tool / grouped:.2f} | {files / single:.0f} "
                  f"| {files / untrimmed_time:.0f} | {tool / untrimmed_time:.2f} |", flush=True)
    finally:
        if not args.workdir:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
