// Writing pictures and byte blocks through the library's encoder, always
// through an OutputFile so that a failure leaves no file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"
#include "output_settings.h"
#include "picture.h"
#include "pvimage.h"

namespace pvhost {

// The encoder kinds of EncodeContext, plus .raw: the BGRA rows unchanged.
enum class OutputFormat { Raw = 0, Jpeg = 1, Png = 2, Bmp = 3 };

struct OutputTarget {
    OutputFormat format;
    bool container;  // wrap in a QBX container
};

// The format that `path`'s extension names: .png, .jpg/.jpeg, .bmp, .raw.
// A path ending in .qbx names a container around the format of the
// extension before it ("icon.png.qbx"), PNG when there is none.
// Throws HostError "cannot write PATH: unknown extension .xyz (known: ...)".
OutputTarget TargetFor(const std::string &path);

// The format of a batch or of standard output, from the extension `suffix`
// alone (".png", ".png.qbx"); `name` is what the messages call the output.
// Throws HostError "cannot write NAME: unknown extension .xyz (known: ...)".
OutputTarget TargetOfSuffix(const std::string &name, const std::string &suffix);

// `to` as a suffix with its dot: "png" and ".png" give ".png".
std::string SuffixOf(const std::string &to);

// "unknown extension .xyz (known: .png, .jpg, .bmp, .raw, .qbx)".
std::string UnknownExtensionText(const std::string &extension);

// The extension (with its dot) that `path` ends in, or "".
std::string ExtensionOf(const std::string &path);

// Encodes `picture` as `format` into `path` ("-": standard output), wrapped
// in a container when `container` is not null, at `settings`' JPEG quality
// and PNG deflate level: PNG and JPEG are then written by the host (through
// libpng and libjpeg), except at the library's own settings (compression 0,
// quality 50), which give the library's writer's bytes. Inside a container
// the host's file is the payload as it stands (encoder kind 0), so the
// container still holds a PNG or JPEG. Throws HostError on failure.
void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const std::string &path);
// The same into a batch job's place: only inside its output folder.
void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const OutputPlace &place);

// Writes `bytes` unchanged (encoder kind 0), wrapped when `container` is not null.
void WriteBytes(const std::vector<uint8_t> &bytes, const QbxInfo *container, const std::string &path);
void WriteBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &path);

// WriteBytes into memory: the bytes a file would hold. Messages name the
// output `name`.
std::vector<uint8_t> EncodeBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name);
// WriteOutput into memory: the same bytes a file would hold.
std::vector<uint8_t> EncodeOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                                  const QbxInfo *container, const std::string &name);

}  // namespace pvhost
