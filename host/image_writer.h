// Writing pictures and byte blocks through the library's encoder, always
// through an OutputFile so that a failure leaves no file behind. Each
// Write... function writes a file (or standard output); the Encode...
// function beside it gives the same bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"
#include "output_metadata.h"
#include "output_settings.h"
#include "output_target.h"
#include "picture.h"
#include "pvimage.h"

namespace pvhost {

// Writes `picture` as `format` into `path` ("-": standard output), wrapped
// in a container when `container` is not null. A PNG is the host's (through
// libpng, at `settings`' deflate level) unless the settings name the
// library's own writer (PngWriterFor); a JPEG is always the host's, through
// libjpeg at `settings`' quality and Huffman tables (OptimizesHuffman),
// which at the library's quality, with the optimised tables that are the
// default there, is the library's writer's file byte for byte. Inside a container the host's file
// is the payload as it stands (encoder kind 0), so the container still
// holds a PNG or JPEG. What the picture carries from its input is written
// beside it as `settings` keep it (MetadataToWrite). Throws HostError on
// failure, std::bad_alloc when memory runs out.
void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const std::string &path, const CarriedMetadata &carried = {});
// The same into a batch job's place: only inside its output folder.
void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const OutputPlace &place, const CarriedMetadata &carried = {});
// The bytes WriteOutput would write; messages name the output `name`.
std::vector<uint8_t> EncodeOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                                  const QbxInfo *container, const std::string &name,
                                  const CarriedMetadata &carried = {});

// Writes `bytes` unchanged (encoder kind 0), wrapped when `container` is not null.
void WriteBytes(const std::vector<uint8_t> &bytes, const QbxInfo *container, const std::string &path);
void WriteBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &path);
// The bytes WriteBytes would write; messages name the output `name`.
std::vector<uint8_t> EncodeBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name);

}  // namespace pvhost
