"""A Display P3 ICC profile made by lcms2 from its primaries (D65 white, the
sRGB curve), through ctypes, so that the benchmarks can tag photos the way a
phone does without a profile file from elsewhere.

Usage as a program: display_p3.py OUT.icc
"""

import ctypes
import ctypes.util
import sys


class _xyY(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("Y", ctypes.c_double)]


class _Triple(ctypes.Structure):
    _fields_ = [("red", _xyY), ("green", _xyY), ("blue", _xyY)]


def display_p3_profile():
    lcms = ctypes.CDLL(ctypes.util.find_library("lcms2") or "liblcms2.so.2")
    lcms.cmsBuildParametricToneCurve.restype = ctypes.c_void_p
    lcms.cmsBuildParametricToneCurve.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_double)]
    lcms.cmsCreateRGBProfile.restype = ctypes.c_void_p
    lcms.cmsCreateRGBProfile.argtypes = [ctypes.POINTER(_xyY), ctypes.POINTER(_Triple), ctypes.c_void_p * 3]
    lcms.cmsSaveProfileToMem.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32)]
    lcms.cmsCloseProfile.argtypes = [ctypes.c_void_p]
    lcms.cmsFreeToneCurve.argtypes = [ctypes.c_void_p]

    white = _xyY(0.3127, 0.3290, 1.0)
    primaries = _Triple(_xyY(0.680, 0.320, 1.0), _xyY(0.265, 0.690, 1.0), _xyY(0.150, 0.060, 1.0))
    # The sRGB curve, as Display P3 has it: lcms2's parametric type 4.
    curve = (ctypes.c_double * 5)(2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045)
    tone = lcms.cmsBuildParametricToneCurve(None, 4, curve)
    profile = lcms.cmsCreateRGBProfile(ctypes.byref(white), ctypes.byref(primaries),
                                       (ctypes.c_void_p * 3)(tone, tone, tone))
    size = ctypes.c_uint32(0)
    lcms.cmsSaveProfileToMem(profile, None, ctypes.byref(size))
    data = ctypes.create_string_buffer(size.value)
    lcms.cmsSaveProfileToMem(profile, data, ctypes.byref(size))
    lcms.cmsCloseProfile(profile)
    lcms.cmsFreeToneCurve(tone)
    return data.raw[:size.value]


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(display_p3_profile())
