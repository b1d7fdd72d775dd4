// Progressive photos of any size up to the largest a frame may have, made in
// code: the benchmarks' stand-in for a real picture, to hold crafted files
// against. A 1024 x 1024 MakePhoto is mirrored across the picture, so that
// a 16383 x 16383 one is made in seconds and has a camera picture's detail
// at every scale a JPEG decoder sees (it codes 8 x 8 blocks).
#pragma once

#include <cstdint>
#include <vector>

#include "support/jpeg_builder.h"

namespace pvbench {

// A `side` x `side` file of `colour` (its first component sampled
// `sampling` x `sampling`), quality 85, written by libjpeg with its
// progressive script, Huffman or arithmetic coding.
std::vector<uint8_t> ProgressivePhoto(pvtest::JpegColour colour, int sampling, int side, bool arithmetic);

}  // namespace pvbench
