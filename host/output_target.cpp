/*
 * Turns an output path or a bare suffix into the format to write and a flag for the container.
 * TargetFor takes a trailing .qbx off first and looks up the extension before it in one table; the
 * error text is built from that same table, so what is accepted and what is listed stay in step.
 */
#include "output_target.h"

#include <cctype>

#include "errors.h"

namespace pvhost {
namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that UTF-8
    // bytes have where char is signed.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Extension {
    const char *text;
    OutputFormat format;
};

// In the order the messages list them.
constexpr Extension kExtensions[] = {{".png", OutputFormat::Png},
                                     {".jpg", OutputFormat::Jpeg},
                                     {".jpeg", OutputFormat::Jpeg},
                                     {".bmp", OutputFormat::Bmp},
                                     {".raw", OutputFormat::Raw}};

// An extension whose format is outside `formats` counts as unknown, so ".raw" fails under
// kEncodedOutputFormats. `format` is written only on success.
bool FormatOfExtension(const std::string &extension, OutputFormatSet formats, OutputFormat &format) {
    const std::string lower = Lower(extension);
    for (const Extension &known : kExtensions) {
        if (lower == known.text && (formats & FormatBit(known.format)) != 0) {
            format = known.format;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string UnknownExtensionText(const std::string &extension, OutputFormatSet formats) {
    std::string known;
    for (const Extension &each : kExtensions) {
        if ((formats & FormatBit(each.format)) != 0) known += std::string(each.text) + ", ";
    }
    // Each listed extension ends in ", ", and .qbx closes the list whatever `formats` holds.
    return "unknown extension " + extension + " (known: " + known + ".qbx)";
}

OutputTarget TargetOfSuffix(const std::string &name, const std::string &suffix, OutputFormatSet formats) {
    try {
        return TargetFor("x" + suffix, formats);
    } catch (const HostError &) {
        // Thrown anew because the first message would name the made-up path "x.png" instead of the
        // caller's output.
        throw CannotWrite(name, UnknownExtensionText(suffix, formats));
    }
}

std::string SuffixOf(const std::string &to) { return to.empty() || to[0] == '.' ? to : "." + to; }

std::string ExtensionOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

OutputTarget TargetFor(const std::string &path, OutputFormatSet formats) {
    OutputTarget target{OutputFormat::Png, false};
    std::string extension = ExtensionOf(path);
    if (Lower(extension) == ".qbx") {
        target.container = true;
        // For "icon.png.qbx" this looks at "icon.png" and finds ".png"; for "icon.qbx" it finds
        // nothing, and the PNG set above stands.
        extension = ExtensionOf(path.substr(0, path.size() - extension.size()));
        if (extension.empty()) return target;
    }
    if (!FormatOfExtension(extension, formats, target.format)) {
        throw CannotWrite(
            path, extension.empty() ? "no extension names the format" : UnknownExtensionText(extension, formats));
    }
    return target;
}

}  // namespace pvhost
