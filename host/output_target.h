// What an output's name asks for: the format its extension names, and
// whether it is wrapped in a container.
#pragma once

#include <string>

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

}  // namespace pvhost
