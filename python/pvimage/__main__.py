"""python3 -m pvimage convert: the tool's batch conversion, run on a Dask cluster.

Usage: python3 -m pvimage convert [--scheduler ADDRESS | --workers N] [--to EXT]
           [--recursive] [--skip-existing] [--keep-extension] [--follow-links]
           [--quality N] [--compression N] [--resize WxH | --fit WxH] [--auto-orient] [--keep LIST | --strip]
           [--colour SPACE] [--dct fast|accurate] [--optimize | --no-optimize] IN [IN ...] OUTDIR

Prints progress on a terminal, each failure as "pvimage: REASON", and the
tool's closing line; exits 1 when any file failed, 2 on a wrong command line.
"""

import argparse
import sys

from . import _pvimage
from . import dask as pvdask


def _add(group, option, **kwargs):
    """An option of the host's table, under its command-line name, with the host's help line; its value stays
    text, for the host's parser (as the tool's do)."""
    row = _pvimage.OPTIONS[option]
    if row["metavar"]:
        kwargs.setdefault("metavar", row["metavar"])
    group.add_argument("--" + option, help=row["help"], **kwargs)


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m pvimage", description="pvImage on a Dask cluster")
    commands = parser.add_subparsers(dest="command", required=True)
    convert = commands.add_parser(
        "convert",
        help="convert files and folders into OUTDIR on a Dask cluster",
        description="Converts every file, and every image in each folder, into the one folder OUTDIR under its "
        "own name with the extension EXT, as `pvimage convert` does in a batch, on a Dask cluster: each task "
        f"converts up to {pvdask.MAX_FILES_PER_TASK} files (fewer when the batch is small, so that every worker "
        "keeps several tasks). The workers need the inputs and OUTDIR on shared storage, under the same paths.",
    )
    where = convert.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler: tcp://host:8786")
    _add(where, "workers")
    convert.add_argument("--to", metavar="EXT", default="png", help="the output format: png (default), jpg, bmp, ...")
    for option in ("recursive", "skip-existing", "keep-extension", "follow-links"):
        _add(convert, option, action="store_true")
    convert.add_argument("--quiet", action="store_true", help="no progress line and no summary line")
    output = convert.add_argument_group("output options")
    for option in ("quality", "compression", "resize", "fit"):
        _add(output, option)
    _add(output, "auto-orient", action="store_true")
    _add(output, "keep")
    _add(output, "strip", action="store_true")
    _add(output, "colour")
    _add(output, "dct")
    _add(output, "optimize", action="store_true")
    _add(output, "no-optimize", action="store_true")
    convert.add_argument("inputs", nargs="+", metavar="IN", help="a file, a folder or a glob pattern")
    convert.add_argument("outdir", metavar="OUTDIR", help="the one folder every output goes into")
    return parser


def _error(text):
    sys.stderr.write(f"pvimage: {text}\n")


def _convert(args):
    import distributed

    import pvimage

    try:
        # Parsed as the tool parses its options, under their names here,
        # before a cluster is started or reached; convert checks again.
        workers = None if args.workers is None else _pvimage.parse_command_line_number(args.workers, "workers")
        parsed = _pvimage.Settings.from_command_line(quality=args.quality, compression=args.compression,
                                                     resize=args.resize, fit=args.fit, auto_orient=args.auto_orient,
                                                     keep=args.keep, strip=args.strip, colour=args.colour,
                                                     dct=args.dct, optimize=args.optimize,
                                                     no_optimize=args.no_optimize)
    except ValueError as error:
        raise _Usage(str(error)) from None
    settings = {"quality": None if args.quality is None else parsed.quality,
                "compression": None if args.compression is None else parsed.compression,
                "resize": args.resize, "fit": args.fit, "auto_orient": args.auto_orient,
                "keep": "none" if args.strip else args.keep, "colour": args.colour, "dct": args.dct,
                "optimize": True if args.optimize else False if args.no_optimize else None}
    show = not args.quiet and sys.stderr.isatty()

    def progress(done, total, failed):
        if show:
            sys.stderr.write("\r" + _pvimage._batch_progress(done, total, failed))
            sys.stderr.flush()

    cluster = None
    if args.scheduler:
        client = distributed.Client(args.scheduler)
    else:
        cluster = pvdask.local_cluster(workers)
        client = distributed.Client(cluster)
    try:
        report = pvdask.convert(
            args.inputs,
            args.outdir,
            to=args.to,
            client=client,
            recursive=args.recursive,
            skip_existing=args.skip_existing,
            keep_extension=args.keep_extension,
            follow_links=args.follow_links,
            progress=progress,
            _command_line=True,
            **settings,
        )
    except pvimage.Error as error:
        _error(str(error))
        return 1
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    if show and report.records:
        sys.stderr.write("\r\033[K")
    for _, reason in report.failures:
        _error(reason)
    if report.failures:
        _error(report.summary())
        return 1
    if not args.quiet:
        print(report.summary())
    return 0


class _Usage(Exception):
    pass


def main(argv=None):
    args = _parser().parse_args(argv)
    try:
        return _convert(args)
    except _Usage as error:
        _error(str(error))
        return 2
    except OSError as error:
        _error(str(error))
        return 1


if __name__ == "__main__":
    sys.exit(main())
