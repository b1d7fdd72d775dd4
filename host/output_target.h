// What an output's name asks for: the format its extension names, and
// whether it is wrapped in a container.
#pragma once

#include <string>

namespace pvhost {

// The encoder kinds of EncodeContext, plus .raw: the BGRA rows unchanged.
enum class OutputFormat { Raw = 0, Jpeg = 1, Png = 2, Bmp = 3 };

// The formats a face writes, one bit per OutputFormat: the tool writes
// every one, the Python module's write() those the encoder makes.
using OutputFormatSet = unsigned;
constexpr OutputFormatSet FormatBit(OutputFormat format) { return 1u << static_cast<unsigned>(format); }
constexpr OutputFormatSet kEveryOutputFormat = FormatBit(OutputFormat::Raw) | FormatBit(OutputFormat::Jpeg) |
                                               FormatBit(OutputFormat::Png) | FormatBit(OutputFormat::Bmp);
constexpr OutputFormatSet kEncodedOutputFormats = kEveryOutputFormat & ~FormatBit(OutputFormat::Raw);

struct OutputTarget {
    OutputFormat format;
    bool container;  // wrap in a QBX container
};

// The format that `path`'s extension names among `formats`: .png,
// .jpg/.jpeg, .bmp, .raw. A path ending in .qbx names a container around
// the format of the extension before it ("icon.png.qbx"), PNG when there is
// none. Throws HostError "cannot write PATH: unknown extension .xyz (known:
// ...)", listing the extensions of `formats`.
OutputTarget TargetFor(const std::string &path, OutputFormatSet formats = kEveryOutputFormat);

// The format of a batch or of standard output, from the extension `suffix`
// alone (".png", ".png.qbx"); `name` is what the messages call the output.
// Throws HostError "cannot write NAME: unknown extension .xyz (known: ...)".
OutputTarget TargetOfSuffix(const std::string &name, const std::string &suffix,
                            OutputFormatSet formats = kEveryOutputFormat);

// `to` as a suffix with its dot: "png" and ".png" give ".png".
std::string SuffixOf(const std::string &to);

// "unknown extension .xyz (known: .png, .jpg, .jpeg, .bmp, .raw, .qbx)",
// listing the extensions of `formats`.
std::string UnknownExtensionText(const std::string &extension, OutputFormatSet formats = kEveryOutputFormat);

// The extension (with its dot) that `path` ends in, or "".
std::string ExtensionOf(const std::string &path);

}  // namespace pvhost
