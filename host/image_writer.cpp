#include "image_writer.h"

#include <cctype>
#include <functional>

#include "errors.h"
#include "jpeg_output.h"
#include "output_file.h"
#include "png_output.h"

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

// Runs one encoding request into `stream`; `name` names the output.
// `writeFell` says whether the stream stored less than it was given, which
// makes a refusal the disk's and not the image's.
void EncodeInto(EncodeContext &request, ImageStream *stream, const std::string &name,
                const std::function<bool()> &writeFell = nullptr) {
    request.stream = stream;
    const bool written = pvWriteImageFrame(&request) == 1;
    pvDestroyEncoder(&request);
    if (written) return;
    if (writeFell && writeFell()) throw CannotWrite(name, "the data did not reach the disk");
    throw CannotWrite(name, "the encoder refused the image", ErrorKind::Encode);
}

// Runs one encoding request into `place`; the file appears only on success.
void Encode(EncodeContext &request, const OutputPlace &place) {
    OutputFile out(place);
    EncodeInto(request, out.stream(), OutputFile::NameOf(place.path), [&out] { return out.writeFell(); });
    out.commit();
}

std::vector<uint8_t> EncodeToMemory(EncodeContext &request, const std::string &name) {
    MemoryStream out;
    EncodeInto(request, out.stream(), name);
    return out.bytes();
}

// The request for `picture`; `packed` holds raw rows of a view whose rows lie apart.
EncodeContext PictureRequest(const PictureView &picture, OutputFormat format, const QbxInfo *container,
                             std::vector<uint8_t> &packed) {
    EncodeContext request;
    pvCreateEncoder(&request);
    request.kind = static_cast<int32_t>(format);
    request.qbxInfo = container;
    if (format == OutputFormat::Raw) {
        const size_t row = 4 * static_cast<size_t>(picture.width);
        for (int32_t y = 0; y < picture.height && picture.pitch != picture.width * 4; ++y) {
            packed.insert(packed.end(), picture.row(y), picture.row(y) + row);
        }
        request.rawData = packed.empty() ? picture.pixels : packed.data();
        request.rawSize = static_cast<int32_t>(row * static_cast<size_t>(picture.height));
    } else {
        request.width = picture.width;
        request.height = picture.height;
        request.pixels = picture.pixels;
        request.pitch = picture.pitch;
    }
    return request;
}

EncodeContext BytesRequest(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name) {
    if (size > INT32_MAX) throw CannotWrite(name, "more than 2 GiB of data", ErrorKind::Limit);
    EncodeContext request;
    pvCreateEncoder(&request);
    request.kind = static_cast<int32_t>(OutputFormat::Raw);
    request.rawData = bytes;
    request.rawSize = static_cast<int32_t>(size);
    request.qbxInfo = container;
    return request;
}

// `picture` through the library's writer for `format`, into `path` or into
// memory, wrapped in a container when `container` is not null.
void WritePicture(const PictureView &picture, OutputFormat format, const QbxInfo *container, const OutputPlace &place) {
    std::vector<uint8_t> packed;
    EncodeContext request = PictureRequest(picture, format, container, packed);
    Encode(request, place);
}

void WriteBytesTo(const uint8_t *bytes, size_t size, const QbxInfo *container, const OutputPlace &place) {
    EncodeContext request = BytesRequest(bytes, size, container, place.path);
    Encode(request, place);
}

std::vector<uint8_t> EncodePicture(const PictureView &picture, OutputFormat format, const QbxInfo *container,
                                   const std::string &name) {
    std::vector<uint8_t> packed;
    EncodeContext request = PictureRequest(picture, format, container, packed);
    return EncodeToMemory(request, name);
}

// The PNG or JPEG that the host writes itself for `settings` (libpng,
// libjpeg) into `bytes`; false when the library's writer is the one to use:
// other formats, and the library's own settings (compression 0, quality 50).
bool HostEncoded(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const std::string &name, std::vector<uint8_t> &bytes) {
    const bool png = format == OutputFormat::Png && settings.compression != kLibraryPngCompression;
    const bool jpeg = format == OutputFormat::Jpeg && settings.quality != kLibraryJpegQuality;
    if (!png && !jpeg) return false;
    try {
        bytes = png ? EncodePng(picture, settings.compression) : EncodeJpeg(picture, settings.quality);
    } catch (const HostError &error) {
        throw CannotWrite(name, error.what());
    }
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

void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const std::string &path) {
    OutputPlace place;
    place.path = path;
    WriteOutput(picture, format, settings, container, place);
}

void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const OutputPlace &place) {
    std::vector<uint8_t> bytes;
    if (!HostEncoded(picture, format, settings, OutputFile::NameOf(place.path), bytes)) {
        return WritePicture(picture, format, container, place);
    }
    WriteBytesTo(bytes.data(), bytes.size(), container, place);
}

void WriteBytes(const std::vector<uint8_t> &bytes, const QbxInfo *container, const std::string &path) {
    WriteBytes(bytes.data(), bytes.size(), container, path);
}

void WriteBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &path) {
    OutputPlace place;
    place.path = path;
    WriteBytesTo(bytes, size, container, place);
}

std::vector<uint8_t> EncodeBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name) {
    EncodeContext request = BytesRequest(bytes, size, container, name);
    return EncodeToMemory(request, name);
}

std::vector<uint8_t> EncodeOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                                  const QbxInfo *container, const std::string &name) {
    std::vector<uint8_t> bytes;
    if (!HostEncoded(picture, format, settings, name, bytes)) return EncodePicture(picture, format, container, name);
    if (container == nullptr) return bytes;
    return EncodeBytes(bytes.data(), bytes.size(), container, name);
}

}  // namespace pvhost
