"""What a file carries beside its pixels (ICC profile, EXIF, XMP, density):
read by pvimage.info as Pillow reads it, on the corpus files that carry
them."""

import pytest

import pvimage
from conftest import corpus_file

PIL = pytest.importorskip("PIL.Image", reason="Debian's python3-pil reads the files back")

CARRIERS = [
    "jpeg/pillow/exif_gps.jpg",
    "jpeg/pillow/hopper_orientation_6.jpg",
    "jpeg/pillow/icc_profile_big.jpg",
    "jpeg/pillow/flower.jpg",
    "jpeg/pillow/photoshop-200dpi.jpg",
    "png/pillow/icc_profile.png",
    "bmp/bmpsuite/q/rgb24prof.bmp",
]


@pytest.mark.parametrize("relative", CARRIERS)
def test_info_gives_the_blocks_pillow_reads(relative):
    path = corpus_file(relative)
    info = pvimage.info(path)
    with PIL.open(path) as image:
        # Pillow reads no BMP profile; the header facts show it.
        if image.format != "BMP":
            assert info.icc_profile == image.info.get("icc_profile")
            assert info.exif == image.info.get("exif")
        if "xmp" in image.info:
            assert info.xmp == image.info["xmp"]
        if "dpi" in image.info and info.density is not None and info.density[2] == "dots per inch":
            assert info.density[:2] == tuple(round(v) for v in image.info["dpi"])


def test_info_says_where_blocks_are_missing():
    info = pvimage.info(corpus_file("jpeg/pillow/hopper_orientation_6.jpg"))
    assert info.orientation == 6
    assert info.exif.startswith(b"Exif\0\0")
    assert info.icc_profile is None and info.xmp is None
    assert info.header["exif"]["orientation"] == 6


def test_a_bmp_v5_profile_is_read_from_behind_the_pixels():
    info = pvimage.info(corpus_file("bmp/bmpsuite/q/rgb24prof.bmp"))
    assert info.header["iccProfile"] == {"description": "sRGB IEC61966-2-1 black scaled", "colourSpace": "RGB",
                                         "bytes": len(info.icc_profile)}
    assert info.density == (2835, 2835, "dots per metre")


def _carriers():
    """Every corpus JPEG, PNG and BMP that carries a profile, EXIF or XMP and decodes."""
    import conftest
    found = []
    for path in sorted(conftest.CORPUS.glob("**/*")):
        if path.suffix.lower() not in (".jpg", ".jpeg", ".png", ".bmp") or not path.is_file():
            continue
        try:
            info = pvimage.info(path)
        except pvimage.Error:
            continue
        if info.icc_profile or info.exif or info.xmp:
            found.append(path)
    return found


def _kept_profile(info, fmt, out_info):
    """The profile the output should hold: an RGB one always; a grey one on a grey PNG; no other."""
    space = info.header["iccProfile"]["colourSpace"] if info.icc_profile else None
    if space == "RGB":
        return info.icc_profile
    if space == "grey" and fmt == "png" and out_info.header.get("colourType") in (0, 4):
        return info.icc_profile
    return None


def test_every_corpus_carrier_keeps_its_blocks_in_jpeg_and_png(tmp_path, tool):
    """The corpus round trip: the same bytes in each JPEG and PNG output, read back by
    pvimage, by Pillow and (one run over every output) by exiftool."""
    import json
    import shutil
    import subprocess
    import conftest

    carriers = _carriers()
    if not carriers:
        pytest.skip("no corpus file carries a profile, EXIF or XMP (set PVIMAGE_CORPUS)")
    outputs = []
    for index, path in enumerate(carriers):
        info = pvimage.info(path)
        for fmt in ("jpg", "png"):
            out = tmp_path / f"{index:03d}-{path.stem}.{fmt}"
            run = subprocess.run([str(conftest.TOOL), "convert", str(path), str(out)], capture_output=True,
                                 text=True)
            if run.returncode != 0:  # a file the library does not decode whole
                continue
            got = pvimage.info(out)
            want_icc = _kept_profile(info, fmt, got)
            too_big = fmt == "jpg" and info.exif is not None and len(info.exif) - 6 > 65527
            want_exif = None if too_big else info.exif
            want_xmp = None if fmt == "jpg" and info.xmp is not None and len(info.xmp) > 65504 else info.xmp
            if fmt == "png" and want_xmp is not None:
                want_xmp = want_xmp.rstrip(b"\0")  # a PNG's text holds no NUL: the padding goes
            assert got.icc_profile == want_icc, (path, fmt, run.stderr)
            assert got.exif == want_exif, (path, fmt, run.stderr)
            assert got.xmp == want_xmp, (path, fmt, run.stderr)
            if info.icc_profile and want_icc is None or too_big:
                assert "left out" in run.stderr, (path, fmt)
            with PIL.open(out) as image:
                assert image.info.get("icc_profile") == want_icc, (path, fmt)
                assert image.info.get("exif") == want_exif, (path, fmt)
            outputs.append((out, path, want_icc, want_exif, want_xmp))
    assert outputs

    exiftool = shutil.which("exiftool")
    if exiftool is None:
        pytest.skip("exiftool (Debian's libimage-exiftool-perl) is not installed")
    # One run over every output and its input: each output reads back as its input does.
    files = sorted({str(path) for path in carriers} | {str(out) for out, *_ in outputs})
    listing = subprocess.run([exiftool, "-json", "-G1", "-ICC_Profile:ProfileDescription", "-IFD0:Make",
                              "-IFD0:Model", "-IFD0:Orientation#", "-ExifIFD:DateTimeOriginal", "-XMP:all", *files],
                             capture_output=True, text=True)
    read = {entry["SourceFile"]: entry for entry in json.loads(listing.stdout)}
    for out, source, want_icc, want_exif, want_xmp in outputs:
        got, had = read[str(out)], read[str(source)]
        for key in ("ICC_Profile:ProfileDescription",) if want_icc is not None else ():
            assert got.get(key) == had.get(key), (out, key)
        for key in ("IFD0:Make", "IFD0:Model", "IFD0:Orientation", "ExifIFD:DateTimeOriginal") \
                if want_exif is not None else ():
            assert got.get(key) == had.get(key), (out, key)
        if want_xmp is not None:
            assert {k: v for k, v in got.items() if k.startswith("XMP")} == \
                {k: v for k, v in had.items() if k.startswith("XMP")}, out


def pathlib_name(path):
    import pathlib
    return pathlib.Path(path).name


def test_auto_orient_and_resize_patch_the_exif_in_place(tmp_path):
    source = corpus_file("jpeg/pillow/hopper_orientation_6.jpg")
    info = pvimage.info(source)
    pixels = pvimage.read(source, auto_orient=True, fit=(32, 32))
    out = pvimage.write(pixels, format="png", exif=info.exif)
    assert pvimage.info(out).orientation == 6  # write() keeps what it is given
    import subprocess
    import conftest
    target = tmp_path / "upright.jpg"
    subprocess.run([str(conftest.TOOL), "convert", "--auto-orient", "--fit", "32x32", str(source), str(target)],
                   check=True)
    with PIL.open(target) as image:
        exif = image.getexif()
        assert exif[0x0112] == 1
        assert len(image.info["exif"]) == len(info.exif)  # patched in place


@pytest.mark.parametrize("fmt", ["png", "jpeg"])
def test_write_puts_the_blocks_given_in_their_places(fmt):
    import io
    import numpy
    profile = pvimage.info(corpus_file("png/pillow/icc_profile.png")).icc_profile
    exif = pvimage.info(corpus_file("jpeg/pillow/exif_gps.jpg")).exif
    grey = numpy.full((4, 6, 4), 128, numpy.uint8)
    grey[..., 3] = 255
    data = pvimage.write(grey, format=fmt, icc_profile=profile, exif=exif[6:], xmp=b"<x:xmpmeta/>")
    info = pvimage.info(data)
    assert (info.icc_profile, info.exif, info.xmp) == (profile, exif, b"<x:xmpmeta/>")
    with PIL.open(io.BytesIO(data)) as image:
        assert image.mode == "RGB"  # an RGB profile never goes on a grey PNG
        assert image.info["icc_profile"] == profile


def test_write_refuses_blocks_that_are_not_what_they_say():
    import numpy
    pixels = numpy.zeros((2, 2, 4), numpy.uint8)
    with pytest.raises(ValueError, match="no sound ICC profile"):
        pvimage.write(pixels, format="png", icc_profile=b"\0\0\0\x10" + bytes(200))
    with pytest.raises(ValueError, match="no TIFF header"):
        pvimage.write(pixels, format="png", exif=b"Exif\0\0nothing")
    with pytest.raises(TypeError, match="bytes or None"):
        pvimage.write(pixels, format="png", xmp="<x/>")
    with pytest.warns(UserWarning, match="BMP output keeps no ICC profile"):
        pvimage.write(pixels, format="bmp", exif=b"II*\0\x08\0\0\0\0\0")


@pytest.mark.parametrize("keep, kept", [(None, True), ("none", False), (["icc", "xmp"], False), ("exif", True)])
def test_the_batch_keeps_what_keep_names(tmp_path, keep, kept):
    import os
    from pvimage import _pvimage
    source = corpus_file("jpeg/pillow/exif_gps.jpg")
    outdir = os.fsencode(tmp_path / "out")
    plan = _pvimage._plan_cluster_batch([os.fsencode(source)], outdir, ".png", False, False, False, False)
    plan.create_output_folders()
    job = plan.jobs[0]

    def convert(keep):
        return _pvimage._batch_convert_file(job[0], job[1], outdir, job[2], ".png", 0, identity=job[3],
                                            token=plan.token, keep=keep)

    assert convert(keep) is None
    assert (pvimage.info(os.fsdecode(job[1])).exif is not None) == kept
    with pytest.raises(ValueError, match="keep wants all, none"):
        convert("gps")


def test_colour_srgb_converts_and_writes_no_profile(tool, tmp_path):
    import numpy
    profile = pvimage.info(corpus_file("png/pillow/icc_profile.png")).icc_profile
    pixels = numpy.zeros((8, 8, 4), numpy.uint8)
    pixels[..., 0], pixels[..., 1], pixels[..., 2], pixels[..., 3] = 200, 40, 90, 255
    written = pvimage.info(pvimage.write(pixels, format="png", icc_profile=profile, colour="srgb"))
    assert written.icc_profile is None  # an sRGB profile to sRGB: the pixels stay within a level
    assert numpy.abs(pvimage.read(pvimage.write(pixels, format="png", icc_profile=profile, colour="srgb"))
                     .astype(int) - pixels).max() <= 1
    out = tmp_path / "srgb.jpg"
    tool("convert", "--colour", "srgb", "--fit", "64x", corpus_file("jpeg/pillow/icc_profile_big.jpg"), out)
    assert pvimage.info(out).icc_profile is None
    with pytest.raises(ValueError, match="colour wants srgb or asis"):
        pvimage.write(pixels, format="png", colour="p3")
