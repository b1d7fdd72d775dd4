"""Batch conversion on a Dask distributed cluster, and image stacks as dask arrays.

``convert`` plans a batch exactly as the tool's batch mode does (the host
library's plan: which files a folder gives, their output names, clashes,
skips), then converts each file on a worker through a temporary name and a
rename. Tasks send back small records, never pixels. Workers need the inputs
and the output folder under the same paths (shared storage).

Dask is imported only when these functions run; ``import pvimage`` works
without it.
"""

import dataclasses
import glob
import os
import secrets
import time

from . import Error, _pvimage, __version__

__all__ = ["BatchReport", "ClusterError", "Record", "convert", "imread", "local_cluster"]


class ClusterError(Error):
    """The cluster cannot run the batch: a worker imports another pvimage, or does not reach the output folder."""


@dataclasses.dataclass(frozen=True)
class Record:
    """What one file's conversion gave: ``ok``, or ``reason`` (the host library's text) when it failed."""

    source: str
    output: str
    ok: bool
    reason: str
    seconds: float


@dataclasses.dataclass
class BatchReport:
    """The outcome of a batch.

    ``converted`` counts the files written, ``skipped`` the files in the folders
    that are not images, ``existing`` the outputs left as they were under
    ``skip_existing``; ``failures`` lists ``(source, reason)``; ``records`` holds
    one ``Record`` per file attempted; ``seconds`` is the whole batch's time.
    """

    converted: int = 0
    skipped: int = 0
    existing: int = 0
    failures: list = dataclasses.field(default_factory=list)
    records: list = dataclasses.field(default_factory=list)
    seconds: float = 0.0
    # What the folders held that the plan left out, as the tool counts them.
    folders: int = 0
    folder_links: int = 0
    file_links: int = 0
    outdir: str = ""
    # Whether the texts name the options as python3 -m pvimage's (--recursive), not as keywords.
    _command_line: bool = dataclasses.field(default=False, repr=False)

    @property
    def ok(self):
        return not self.failures

    def skipped_text(self):
        """The tool's account of what was left out, in the host's words: "; skipped 1 file that is not an image,
        1 folder (recursive=True converts it)"."""
        return _pvimage._batch_skipped_text(self.existing, self.skipped, self.folders, self.folder_links,
                                            self.file_links, self._command_line)

    def summary(self):
        """The tool's closing line, in the host's words: what was converted, or how many files failed."""
        return _pvimage._batch_summary(len(self.records), len(self.failures), self.seconds, os.fsencode(self.outdir),
                                       self.skipped_text())


def _checked_path(path):
    """`path` as text; a NUL would end it in C, as open() refuses it."""
    path = os.fsdecode(os.fspath(path))
    if "\0" in path:
        raise ValueError("embedded null byte")
    return path


def _expand(sources, recursive):
    """Absolute paths of the inputs: each a file, a folder, or a glob pattern."""
    if isinstance(sources, (str, bytes, os.PathLike)):
        sources = [sources]
    paths = []
    for source in sources:
        path = _checked_path(source)
        if not os.path.lexists(path) and glob.has_magic(path):
            matches = sorted(glob.glob(path, recursive=recursive))
            # A pattern that matches nothing is named as it is, and the plan
            # reports it like a missing file.
            paths.extend(matches or [path])
        else:
            paths.append(path)
    # Workers may run in another working directory.
    return [os.path.abspath(path) for path in paths]


def local_cluster(n_workers=None, **options):
    """A ``distributed.LocalCluster`` of worker processes for image batches: no dashboard, and workers started
    without the nanny's MALLOC_TRIM_THRESHOLD_, which makes every decoded frame a fresh mmap (docs/dask.md)."""
    import dask
    import distributed

    environ = dict(dask.config.get("distributed.nanny.pre-spawn-environ"))
    environ.pop("MALLOC_TRIM_THRESHOLD_", None)
    options.setdefault("dashboard_address", None)
    with dask.config.set({"distributed.nanny.pre-spawn-environ": environ}):
        return distributed.LocalCluster(n_workers=n_workers, processes=True, **options)


def _cluster_client(client):
    """The client to run on, and whether this call made it (and must close it)."""
    import distributed

    if client is not None:
        return client, False
    try:
        return distributed.get_client(), False
    except ValueError:
        return distributed.Client(local_cluster()), True


def _worker_state(outdir, probe):
    """Run on each worker at the start: the pvimage it imports, and whether it sees the output folder."""
    import pvimage

    return pvimage.__version__, os.path.exists(os.path.join(outdir, probe))


def _check_workers(client, outdir, wait):
    """Refuses, with the reason, a cluster whose workers cannot run the batch."""
    if not client.scheduler_info().get("workers"):
        try:
            client.wait_for_workers(1, timeout=wait)
        except Exception:  # a timeout, whatever class this version raises
            raise ClusterError(f"the cluster has no workers (waited {wait} s)") from None
    # A file only this batch knows, looked for by every worker: a worker that
    # sees the folder's name but on other storage does not find it.
    probe = f".pvimage-probe-{secrets.token_hex(8)}"
    probe_path = os.path.join(outdir, probe)
    with open(probe_path, "xb"):
        pass
    try:
        try:
            states = client.run(_worker_state, outdir, probe)
        except Exception as error:
            raise ClusterError(f"a worker cannot run pvimage: {type(error).__name__}: {error}") from None
    finally:
        os.remove(probe_path)
    for address, (version, reaches) in sorted(states.items()):
        if version != __version__:
            raise ClusterError(f"worker {address} imports pvimage {version}, this process {__version__}")
        if not reaches:
            raise ClusterError(
                f"worker {address} does not reach {outdir}: the workers need the inputs and the output folder on "
                "shared storage, under the same paths"
            )


def _frame_budget():
    """A function giving how many bytes a decoded frame may take on this worker now (its thread's share of what the
    memory limit leaves), or None when the worker has no limit. Looked up once per task: the lookup costs more
    than the reading of the process's size each file needs."""
    try:
        import distributed

        worker = distributed.get_worker()
    except (ImportError, ValueError):
        return None
    manager = getattr(worker, "memory_manager", None)
    limit = getattr(manager, "memory_limit", None) or getattr(worker, "memory_limit", None)
    if not limit:
        return None
    import dask
    import psutil

    # The nanny ends the worker at this fraction of its limit.
    ceiling = (dask.config.get("distributed.worker.memory.terminate", 0.95) or 1.0) * limit
    state = getattr(worker, "state", None)
    # Each of the worker's threads may hold a frame at once.
    threads = getattr(state, "nthreads", None) or getattr(worker, "nthreads", 1) or 1
    process = psutil.Process()
    return lambda: max(int((ceiling - process.memory_info().rss) / threads), 1)


def _convert_group(jobs, outdir, to, version, settings, token="", convert_file=None):
    """A task: converts each (input, output, folder, identity) of `jobs` and returns one record tuple each."""
    import pvimage

    records = []
    if pvimage.__version__ != version:
        reason = f"this worker imports pvimage {pvimage.__version__}, the batch {version}"
        return [(source, output, False, reason, 0.0) for source, output, _, _ in jobs]
    convert_file = convert_file or _pvimage._batch_convert_file
    budget = _frame_budget()
    for source, output, folder, identity in jobs:
        start = time.perf_counter()
        try:
            reason = convert_file(
                os.fsencode(source), os.fsencode(output), os.fsencode(outdir), os.fsencode(folder), to,
                budget() if budget else 0, identity=identity, token=token, **settings
            )
        except Exception as error:  # never a failed batch: the file's record says why
            reason = f"cannot convert {source}: {type(error).__name__}: {error}"
        records.append((source, output, reason is None, reason or "", time.perf_counter() - start))
    return records


#: A temporary file of another batch is left alone unless it is older than
#: this: a batch still writing into the same folder changes its files within
#: seconds; one older was left by a task killed in an earlier run.
STALE_TEMPORARY_SECONDS = 24 * 60 * 60


def _remove_temporaries(jobs, token=None):
    """Removes the temporary files of `jobs`' outputs that tasks killed while writing left behind: those that carry
    this batch's `token`, or with `token` None, those of any batch older than STALE_TEMPORARY_SECONDS, so that a
    batch never removes the files of another still writing into the same folder."""
    by_folder = {}
    for _, output, _, _ in jobs:
        by_folder.setdefault(os.path.dirname(output), []).append(os.fsencode(os.path.basename(output)))
    now = time.time()
    for folder, names in by_folder.items():
        try:
            entries = [entry for entry in os.scandir(os.fsencode(folder)) if entry.name.startswith(b".")]
        except OSError:
            continue
        for entry in entries:
            tokens = {_pvimage._temporary_token_of(entry.name, name) for name in names} - {None}
            if not tokens:
                continue
            try:
                if token is not None:
                    if token not in tokens:
                        continue
                elif now - entry.stat(follow_symlinks=False).st_mtime <= STALE_TEMPORARY_SECONDS:
                    continue
                os.remove(entry.path)
            except FileNotFoundError:
                pass


#: The most files one task converts when ``files_per_task`` is None.
MAX_FILES_PER_TASK = 8


def _group_size(count, workers):
    # Enough tasks for every worker to stay busy and to share out the slow
    # files, few enough that the scheduler's cost per task stays small.
    return max(1, min(MAX_FILES_PER_TASK, count // (max(workers, 1) * 4)))


def convert(
    sources,
    outdir,
    *,
    to="png",
    client=None,
    recursive=False,
    skip_existing=False,
    keep_extension=False,
    follow_links=False,
    quality=None,
    compression=None,
    resize=None,
    fit=None,
    auto_orient=False,
    keep="all",
    colour=None,
    dct=None,
    optimize=None,
    progress=None,
    files_per_task=None,
    _convert_file=None,
    _command_line=False,
):
    """Converts images into `outdir` on a Dask cluster, as the tool's batch mode does on one machine.

    `sources` is a folder, a file, a glob pattern, or a list of them. Each file
    is written into `outdir` under its own name with the extension `to`;
    folders are mirrored below `outdir` with `recursive`. Files in a folder
    that are not images are skipped and counted; two inputs that would write
    one output are refused (naming both) before anything runs; inputs are
    never written over. With `skip_existing`, outputs already present are left
    as they are: outputs appear under their final name only when complete.

    `quality`, `compression`, `resize`, `fit`, `auto_orient`, `dct` and
    `optimize` are ``pvimage.write``'s and ``pvimage.read``'s output settings
    (the tool's --quality, --compression, --resize, --fit, --auto-orient,
    --dct, and --optimize or --no-optimize for True or False), None
    keeping the host's default; a value they refuse raises ValueError or
    TypeError before anything runs. `keep`
    says which of each input's ICC profile, EXIF and XMP its JPEG or PNG
    output keeps, as the tool's --keep: "all" (the default), "none", or a
    list or comma-separated string of "icc", "exif" and "xmp". EXIF may say
    where a photo was taken (its GPS tags). `colour="srgb"` converts each
    output's pixels from its input's ICC profile to sRGB and writes no
    profile, as the tool's --colour srgb.

    `client` is a ``distributed.Client``; None uses the current one, or starts
    a LocalCluster for this call. Every worker must import the same pvimage
    and reach `outdir` under the same path (ClusterError otherwise).
    `progress(done, total, failed)` is called as files finish.

    A file that fails is a failure in the report, never an exception; so is a
    file whose worker was lost for good (Dask retries a task whose worker died).
    Returns a BatchReport. Messages suggest the keywords by name
    (keep_extension=True); python3 -m pvimage's, its own options.
    """
    settings = {"quality": quality, "compression": compression, "resize": resize, "fit": fit,
                "auto_orient": bool(auto_orient), "keep": keep, "colour": colour, "dct": dct, "optimize": optimize}
    # Parsed here, as each task parses them again, so that a refused value
    # fails the call before anything is planned or written.
    _pvimage.Settings(**settings)
    import distributed

    start = time.perf_counter()
    outdir = os.path.abspath(_checked_path(outdir))
    plan = _pvimage._plan_cluster_batch(
        [os.fsencode(path) for path in _expand(sources, recursive)],
        os.fsencode(outdir),
        to,
        recursive,
        keep_extension,
        skip_existing,
        follow_links,
        _command_line,
    )
    jobs = [(os.fsdecode(source), os.fsdecode(output), os.fsdecode(folder), identity)
            for source, output, folder, identity in plan.jobs]
    report = BatchReport(
        skipped=plan.not_images,
        existing=plan.existing,
        folders=plan.folders,
        folder_links=plan.folder_links,
        file_links=plan.file_links,
        outdir=outdir,
        _command_line=_command_line,
    )
    plan.create_output_folders()
    # Left by tasks killed in an earlier run; another batch may be writing.
    _remove_temporaries(jobs)

    convert_file = _convert_file  # tests: a stand-in for the conversion on the workers
    client, owned = _cluster_client(client)
    try:
        if jobs:
            _check_workers(client, outdir, wait=30)
            workers = len(client.scheduler_info().get("workers", ()))
            size = files_per_task or _group_size(len(jobs), workers)
            groups = [jobs[i : i + size] for i in range(0, len(jobs), size)]
            records = _run(client, groups, outdir, to, settings, plan.token, convert_file, len(jobs), progress,
                           distributed)
            # Left by this batch's own tasks that were killed and tried again.
            _remove_temporaries(jobs, plan.token)
            report.records = [Record(*record) for record in records]
    finally:
        if owned:
            cluster = client.cluster
            client.close()
            cluster.close()

    report.converted = sum(1 for record in report.records if record.ok)
    report.failures = [(record.source, record.reason) for record in report.records if not record.ok]
    report.seconds = time.perf_counter() - start
    return report


def _run(client, groups, outdir, to, settings, token, convert_file, total, progress, distributed):
    """Runs the groups as tasks and collects their records in job order."""
    futures = client.map(
        _convert_group,
        groups,
        outdir=outdir,
        to=to,
        version=__version__,
        settings=settings,
        token=token,
        pure=False,
        key=[f"pvimage-convert-{secrets.token_hex(6)}-{i}" for i in range(len(groups))],
        convert_file=convert_file,
    )
    index = {future.key: i for i, future in enumerate(futures)}
    results = [None] * len(groups)
    done = failed = 0
    for future in distributed.as_completed(futures):
        i = index[future.key]
        if future.status == "finished":
            results[i] = future.result()
        else:
            # The task never finished: its worker died more often than Dask
            # retries (KilledWorker), or the scheduler lost it.
            error = future.exception()
            why = f"{type(error).__name__}: {error}" if error is not None else future.status
            results[i] = [(source, output, False, f"cannot convert {source}: the task was lost ({why})", 0.0)
                          for source, output, _, _ in groups[i]]
        future.release()
        done += len(results[i])
        failed += sum(1 for record in results[i] if not record[2])
        if progress is not None:
            progress(done, total, failed)
    return [record for group in results for record in group]


def _read_frame0(path):
    import pvimage

    return pvimage.read(path)


def imread(pattern):
    """A dask array of shape (N, H, W, 4), RGBA uint8: frame 0 of each file `pattern` matches, in name order.

    The files must all have one size. Each file is one chunk, decoded by
    ``pvimage.read`` when the chunk is computed.
    """
    import dask.array.image

    return dask.array.image.imread(os.fspath(pattern), imread=_read_frame0)
