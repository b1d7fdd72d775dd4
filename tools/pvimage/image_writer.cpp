/*
 * Chooses an output format from a file name and encodes a picture or ready-made bytes into a file.
 * TargetFor() reads the name from its end, looking behind .qbx for the inner format.
 * WritePicture() and WriteBytes() each prepare an encoding request and pass it to Encode(), which
 * runs it, releases it and commits the file.
 */
#include "image_writer.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "errors.h"
#include "file_stream.h"
#include "output_file.h"

namespace pvtool {
namespace {

std::string Lower(std::string text) {
    // The cast matters for bytes above 127, as in UTF-8 names: tolower is undefined for negative
    // values other than EOF.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Leaves `format` untouched when it returns false.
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

// Runs one encoding request into `path`; the file appears only on success.
void Encode(EncodeContext &request, const std::string &path) {
    OutputFile out(path);
    request.stream = out.stream();
    const bool written = pvWriteImageFrame(&request) == 1;
    // Released before the result is looked at, so a refused image frees the encoder too.
    pvDestroyEncoder(&request);
    if (!written) throw CannotWrite(path, "the encoder refused the image");
    out.commit();
}

}  // namespace

std::string ExtensionOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "dir.v2/icon" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

OutputTarget TargetFor(const std::string &path) {
    OutputTarget target{OutputFormat::Png, false};
    std::string extension = ExtensionOf(path);
    if (Lower(extension) == ".qbx") {
        target.container = true;
        // "icon.png.qbx" is cut to "icon.png" and gives PNG in a container. "icon.qbx" has nothing
        // left to name a format and keeps the PNG default, while "icon.xyz.qbx" is refused as
        // unknown.
        extension = ExtensionOf(path.substr(0, path.size() - extension.size()));
        if (extension.empty()) return target;
    }
    if (!FormatOfExtension(extension, target.format)) {
        throw CannotWrite(path, extension.empty() ? "no extension names the format" : "unknown extension " + extension);
    }
    return target;
}

void WritePicture(const Picture &picture, OutputFormat format, const QbxInfo *container, const std::string &path) {
    EncodeContext request;
    pvCreateEncoder(&request);
    request.kind = static_cast<int32_t>(format);
    request.qbxInfo = container;
    if (format == OutputFormat::Raw) {
        request.rawData = picture.pixels.data();
        request.rawSize = static_cast<int32_t>(picture.pixels.size());
    } else {
        request.width = picture.width;
        request.height = picture.height;
        request.pixels = picture.pixels.data();
        request.pitch = picture.pitch();
    }
    Encode(request, path);
}

void WriteBytes(const std::vector<uint8_t> &bytes, const QbxInfo *container, const std::string &path) {
    // rawSize is an int32_t, so a larger size would not survive the cast below.
    if (bytes.size() > INT32_MAX) throw CannotWrite(path, "more than 2 GiB of data");
    EncodeContext request;
    pvCreateEncoder(&request);
    request.kind = static_cast<int32_t>(OutputFormat::Raw);
    request.rawData = bytes.data();
    request.rawSize = static_cast<int32_t>(bytes.size());
    request.qbxInfo = container;
    Encode(request, path);
}

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw CannotRead(path, SystemError());
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at the end and on an error, so the stream's error flag decides. It has
    // to be read before fclose, after which the stream is gone.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw CannotRead(path, "read error");
    return bytes;
}

}  // namespace pvtool
