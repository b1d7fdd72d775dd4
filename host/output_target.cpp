#include "output_target.h"

#include <cctype>

#include "errors.h"

namespace pvhost {
namespace {

std::string Lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool FormatOfExtension(const std::string &extension, OutputFormat &format) {
    const std::string lower = Lower(extension);
    if (lower == ".png")
        format = OutputFormat::Png;
    else if (lower == ".jpg" || lower == ".jpeg")
        format = OutputFormat::Jpeg;
    else if (lower == ".bmp")
        format = OutputFormat::Bmp;
    else if (lower == ".raw")
        format = OutputFormat::Raw;
    else
        return false;
    return true;
}

}  // namespace

std::string UnknownExtensionText(const std::string &extension) {
    return "unknown extension " + extension + " (known: .png, .jpg, .bmp, .raw, .qbx)";
}

OutputTarget TargetOfSuffix(const std::string &name, const std::string &suffix) {
    try {
        return TargetFor("x" + suffix);
    } catch (const HostError &) {
        throw CannotWrite(name, UnknownExtensionText(suffix));
    }
}

std::string SuffixOf(const std::string &to) { return to.empty() || to[0] == '.' ? to : "." + to; }

std::string ExtensionOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

OutputTarget TargetFor(const std::string &path) {
    OutputTarget target{OutputFormat::Png, false};
    std::string extension = ExtensionOf(path);
    if (Lower(extension) == ".qbx") {
        target.container = true;
        extension = ExtensionOf(path.substr(0, path.size() - extension.size()));
        if (extension.empty()) return target;
    }
    if (!FormatOfExtension(extension, target.format)) {
        throw CannotWrite(path, extension.empty() ? "no extension names the format" : UnknownExtensionText(extension));
    }
    return target;
}

}  // namespace pvhost
