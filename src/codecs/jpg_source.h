// libjpeg source manager over the host's ImageStream: input is pulled in
// 4096-byte blocks, and skips beyond the buffered bytes become one forward seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pvimage.h"
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace Pavo::Image {

constexpr uint32_t kJpgInputBlock = 4096;

struct JpgSourceManager {
    jpeg_source_mgr manager;  // first, so libjpeg sees a plain source manager
    ImageStream *stream;      // the host's stream; not owned
    uint8_t *buffer;          // kJpgInputBlock bytes, owned; null until init_source
};

// Fills in the callbacks and the stream; the buffer stays empty until
// libjpeg starts reading.
void InitSourceManager(JpgSourceManager &source, ImageStream *stream);

// Releases the input buffer if it is still held.
void ReleaseSourceBuffer(JpgSourceManager &source);

}  // namespace Pavo::Image
