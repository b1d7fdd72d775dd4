"""A program that uses every public name of the pvimage package, for mypy --strict (test_typing.py): it is
type-checked, not run. Each assert_type pins the type a name gives."""

import io
import warnings
from typing import Any, Iterator, Literal, assert_type

import numpy
from numpy.typing import NDArray

import pvimage
import pvimage.dask
import pvimage.pillow

Pixels = NDArray[numpy.uint8]

assert_type(pvimage.__version__, str)
assert_type(pvimage.LIBRARY_VERSION, str)
assert_type(pvimage.MAX_PIXELS, int)

data = pvimage.write(numpy.zeros((8, 8, 4), numpy.uint8), format="png", compression=numpy.int64(9), optimize=None)
assert_type(data, bytes)
assert_type(pvimage.write(numpy.zeros((8, 8, 3), numpy.uint8), "a.jpg", quality=80, fit=(256, None)), None)
assert_type(pvimage.write(numpy.zeros((8, 8), numpy.uint8), io.BytesIO(), format="bmp", resize="4x4"), None)
pvimage.write(numpy.zeros((8, 8, 4), numpy.uint8), b"a.png", mode="BGRA", icc_profile=None, exif=None, xmp=None,
              colour="srgb", container=pvimage.Container(nine=(1, 2, 3, 4), rects=((0, 0, 4, 4),), user1=1,
                                                         user2=2, delay=100, key=b"abcd", chunks=b""))

assert_type(pvimage.read(data), Pixels)
assert_type(pvimage.read("a.png", frame=numpy.int8(0), mode="RGB", max_pixels=None, out=None, resize=(4, 4),
                         auto_orient=True, dct="accurate", colour="srgb", strict=True), Pixels)
assert_type(pvimage.read(io.BytesIO(data), mode="L", fit="256x"), Pixels)
assert_type(pvimage.read(memoryview(data), mode="BGR"), Pixels)

info = pvimage.info(data)
assert_type(info, pvimage.ImageInfo)
assert_type(info.format, str)
assert_type((info.width, info.height, info.n_frames), tuple[int, int, int])
assert_type((info.has_alpha, info.transparency, info.is_animated), tuple[bool, bool, bool])
assert_type(info.orientation, int | None)
assert_type((info.duration, info.frame_starts, info.frame_durations), tuple[float, tuple[float, ...], tuple[float, ...]])
assert_type(info.delays, tuple[int, ...])
assert_type(info.loop_count, int | None)
assert_type(info.header, dict[str, Any])
assert_type(info.container, pvimage.Container | None)
assert_type((info.icc_profile, info.exif, info.xmp), tuple[bytes | None, bytes | None, bytes | None])
assert_type(info.density, tuple[int, int, str] | None)
assert_type(info.truncated, str | None)

with pvimage.open("anim.gif", loop=False, mode="RGBA", max_pixels=1000, dct=None, colour="srgb", strict=False) as anim:
    assert_type(anim, pvimage.Animation)
    assert_type((anim.width, anim.height, anim.n_frames, len(anim)), tuple[int, int, int, int])
    assert_type((anim.duration, anim.frame_starts, anim.frame_durations),
                tuple[float, tuple[float, ...], tuple[float, ...]])
    assert_type((anim.format, anim.closed), tuple[str, bool])
    assert_type(anim.mode, Literal["RGBA", "BGRA", "RGB", "BGR", "L"])
    assert_type(anim.info, pvimage.ImageInfo)
    anim.loop = True
    frame = anim[-1]
    assert_type(frame, pvimage.Frame)
    assert_type((frame.index, frame.start, frame.duration), tuple[int, float, float])
    assert_type(frame.pixels, Pixels)
    assert_type(anim.frame(0, out=frame.pixels), pvimage.Frame)
    assert_type(anim.at(numpy.float32(0.5)), pvimage.Frame)
    assert_type(anim.index_at(2), int)
    assert_type(iter(anim), Iterator[pvimage.Frame])
    anim.close()

assert_type(pvimage.wrap(data, pvimage.Container()), bytes)
assert_type(pvimage.wrap(data, pvimage.Container(), "a.qbx"), None)
assert_type(pvimage.unwrap("a.qbx"), bytes)

errors: tuple[type[OSError], ...] = (pvimage.Error, pvimage.UnknownFormatError, pvimage.DecodeError,
                                     pvimage.EncodeError, pvimage.LimitError)
warned: tuple[type[UserWarning], ...] = (pvimage.TruncatedImageWarning, pvimage.LostAlphaWarning)
warnings.simplefilter("error", pvimage.TruncatedImageWarning)

pvimage.pillow.register()
assert_type(pvimage.pillow.QbxImageFile, Any)

report = pvimage.dask.convert(["a", "b"], "out", to="jpg", recursive=True, skip_existing=True, keep_extension=True,
                              follow_links=False, quality=80, compression=None, optimize=True, resize=None,
                              fit="256x", auto_orient=True, keep=["icc", "exif"], colour="asis", dct="fast",
                              progress=lambda done, total, failed: None, files_per_task=4)
assert_type(report, pvimage.dask.BatchReport)
assert_type((report.ok, report.summary(), report.skipped_text()), tuple[bool, str, str])
assert_type(report.records, list[pvimage.dask.Record])
assert_type(report.failures, list[tuple[str, str]])
record = report.records[0]
assert_type((record.source, record.output, record.ok, record.reason, record.seconds), tuple[str, str, bool, str, float])
assert_type((pvimage.dask.MAX_FILES_PER_TASK, pvimage.dask.STALE_TEMPORARY_SECONDS), tuple[int, int])
cluster_error: type[pvimage.Error] = pvimage.dask.ClusterError
stack = pvimage.dask.imread("frames/*.png")
cluster = pvimage.dask.local_cluster(2)
