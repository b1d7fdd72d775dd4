// A set of small images made in code, every format and container nesting the
// library can write or the builders can make: seeds for the fuzz targets and
// inputs for the stream fault, thread and soak checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pvimage.h"

namespace pvtest {

struct NamedImage {
    std::string name;  // a file name with the format's extension
    std::vector<uint8_t> bytes;
};

// An animated GIF of `width` x `height` with frames of every disposal method,
// made with giflib's encoder.
std::vector<uint8_t> AnimatedGif(int width = 8, int height = 6, bool loop = true);

// The library's own output for a `width` x `height` picture of `kind` (1 JPEG,
// 2 PNG, 3 BMP; 0 copies `raw`), in a container when `qbx` is given. Empty when
// the writer refuses.
std::vector<uint8_t> EncodeImage(int32_t kind, int32_t width, int32_t height, const QbxInfo *qbx = nullptr,
                                 const std::vector<uint8_t> *raw = nullptr);

// All of them: BMPs of every depth and compression, the writers' output bare,
// in a container and in a container inside a container, and GIFs. An image
// whose writer refuses it is there under its name with no bytes.
std::vector<NamedImage> SampleImages();

}  // namespace pvtest
