// The blocks beside the pixels in a JPEG or PNG file the host wrote, found
// by walking the file's own structure rather than through the host's reader,
// with what in them breaks the format's rules: a segment or chunk that
// reaches past the file's end or past what its length field can say, a block
// written twice, ICC chunks numbered out of order or more than 255 of them,
// a chunk's checksum wrong, a profile after the image data, density values
// above what PNG allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvfuzz {

struct WrittenBlocks {
    std::string fault;          // empty when the file keeps every rule checked
    std::vector<uint8_t> icc;   // a JPEG's profile chunks joined (a PNG's stays compressed: empty)
    std::vector<uint8_t> exif;  // the TIFF structure
    std::vector<uint8_t> xmp;   // the packet as stored (a PNG's only when not compressed)
    int pngColourType = -1;     // IHDR's, for a PNG
    bool pngProfile = false;    // a PNG holds an iCCP chunk
};

WrittenBlocks WalkWrittenJpeg(const std::vector<uint8_t> &file);
WrittenBlocks WalkWrittenPng(const std::vector<uint8_t> &file);

}  // namespace pvfuzz
