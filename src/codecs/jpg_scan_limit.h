// A bound on the scans libjpeg decodes for one file, kept through its
// progress monitor. Every scan walks every block of the picture, however few
// bytes it holds, so a small file of thousands of scans would cost minutes;
// real progressive files have about ten.
#pragma once

#include <cstddef>
#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace Pavo::Image {

constexpr int kJpgMaxScans = 500;

// Fills in the monitor; the result goes into the decompressor's `progress`.
// Once the file's scan count passes kJpgMaxScans the monitor raises a fatal
// error, which arrives at the decompressor's error manager as any other.
jpeg_progress_mgr *InitScanLimit(jpeg_progress_mgr &monitor);

}  // namespace Pavo::Image
