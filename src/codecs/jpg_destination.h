// libjpeg destination manager over the host's ImageStream: output leaves in
// blocks of exactly 4096 bytes and then one final, shorter block. A block the
// host does not store whole raises a fatal libjpeg error (JERR_FILE_WRITE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pvimage.h"
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace Pavo::Image {

constexpr uint32_t kJpgOutputBlock = 4096;

struct JpgDestinationManager {
    jpeg_destination_mgr manager;  // first, so libjpeg sees a plain destination manager
    uint8_t *buffer;               // kJpgOutputBlock bytes, owned
    ImageStream *stream;           // the host's stream; not owned
};

// Fills in the callbacks and allocates the buffer. False when the buffer
// cannot be allocated; the manager then holds nothing.
bool InitDestinationManager(JpgDestinationManager &destination, ImageStream *stream);

// Releases the buffer if it is held.
void ReleaseDestinationBuffer(JpgDestinationManager &destination);

}  // namespace Pavo::Image
