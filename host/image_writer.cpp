/*
 * Turns a picture or a block of bytes into an output file or a byte vector. A picture first passes
 * through Colour, which may replace its pixels and metadata, and MetadataToWrite then settles what
 * goes along. PNG and JPEG made by the host are encoded in memory and handed to the library as a
 * raw payload, while other formats go to the library's encoder as pixels. Both routes end in
 * RunRequest, fed by an OutputFile or a MemoryStream. Requests hold pointers and not copies, so
 * their sources must live until the encoding ends.
 */
#include "image_writer.h"

#include <algorithm>
#include <functional>

#include "colour_transform.h"
#include "errors.h"
#include "jpeg_output.h"
#include "memory_stream.h"
#include "output_file.h"
#include "png_output.h"

namespace pvhost {
namespace {

// Runs one encoding request into `stream`; `name` names the output.
// `writeFell` says whether the stream stored less than it was given, which
// makes a refusal the disk's and not the image's.
void RunRequest(EncodeContext &request, ImageStream *stream, const std::string &name,
                const std::function<bool()> &writeFell = nullptr) {
    request.stream = stream;
    const bool written = pvWriteImageFrame(&request) == 1;
    // Released before the result is looked at, so the throws below leave no encoder behind.
    pvDestroyEncoder(&request);
    if (written) return;
    // Asked first, because a short write also makes the encoder fail and would otherwise be blamed
    // on the image.
    if (writeFell && writeFell()) throw CannotWrite(name, "the data did not reach the disk");
    throw CannotWrite(name, "the encoder refused the image", ErrorKind::Encode);
}

// Runs one encoding request into `place`; the file appears only on success.
void WriteRequest(EncodeContext &request, const OutputPlace &place) {
    // A throw from RunRequest skips commit(), and out is then destroyed uncommitted.
    OutputFile out(place);
    RunRequest(request, out.stream(), OutputFile::NameOf(place.path), [&out] { return out.writeFell(); });
    out.commit();
}

// Memory has no disk to blame, so no writeFell is passed and a refusal counts as an encoding
// error.
std::vector<uint8_t> EncodeRequest(EncodeContext &request, const std::string &name) {
    MemoryStream out;
    RunRequest(request, out.stream(), name);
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
        // The pitch test stands in the loop condition, so tightly packed rows are not copied at
        // all. With width 10 and pitch 64, each row gives its first 40 bytes and the 24 after them
        // are skipped.
        for (int32_t y = 0; y < picture.height && picture.pitch != picture.width * 4; ++y) {
            packed.insert(packed.end(), picture.row(y), picture.row(y) + row);
        }
        // The request points either at the picture's own pixels or into packed, so the caller owns
        // packed and must keep it until the request has run.
        request.rawData = packed.empty() ? picture.pixels : packed.data();
        request.rawSize = static_cast<int32_t>(row * static_cast<size_t>(picture.height));
    } else {
        // These formats take the pitch along, so rows that lie apart need no packing.
        request.width = picture.width;
        request.height = picture.height;
        request.pixels = picture.pixels;
        request.pitch = picture.pitch;
    }
    return request;
}

EncodeContext BytesRequest(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name) {
    // rawSize is a signed 32-bit field, so the size is tested before the cast below can change it.
    if (size > INT32_MAX) throw CannotWrite(name, "more than 2 GiB of data", ErrorKind::Limit);
    EncodeContext request;
    pvCreateEncoder(&request);
    request.kind = static_cast<int32_t>(OutputFormat::Raw);
    request.rawData = bytes;
    request.rawSize = static_cast<int32_t>(size);
    request.qbxInfo = container;
    return request;
}

// Whether the host writes `format` itself (libpng, libjpeg) rather than the
// library's writer for it.
bool HostWrites(OutputFormat format, const OutputSettings &settings) {
    return format == OutputFormat::Jpeg || (format == OutputFormat::Png && PngWriterFor(settings) == PngWriter::Host);
}

// The PNG or JPEG file that the host writes itself; HostWrites says when.
std::vector<uint8_t> HostFile(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                              const std::string &name, const ImageMetadata &metadata) {
    try {
        return format == OutputFormat::Png
                   ? EncodePng(picture, settings.compression, &metadata)
                   : EncodeJpeg(picture, settings.quality, &metadata, OptimizesHuffman(settings));
    } catch (const HostError &error) {
        // The encoders do not know the output's name, so the error is thrown again with it,
        // keeping its kind. Other exceptions, such as std::bad_alloc, pass through.
        throw CannotWrite(name, error.what(), error.kind);
    }
}

// Only the path is set; the other fields keep their defaults, unlike a place the caller has filled
// in.
OutputPlace PlaceOf(const std::string &path) {
    OutputPlace place;
    place.path = path;
    return place;
}

void WriteBytesTo(const uint8_t *bytes, size_t size, const QbxInfo *container, const OutputPlace &place) {
    EncodeContext request = BytesRequest(bytes, size, container, place.path);
    WriteRequest(request, place);
}

// --colour srgb: the pixels in sRGB, written without the profile; made
// after the resize, so that a thumbnail converts its own few pixels.
// Otherwise the picture and what it carries as they are.
struct Colour {
    // converted and withoutProfile own what picture and carried may point at. They stay empty when
    // nothing is converted.
    Picture converted;
    ImageMetadata withoutProfile;
    PictureView picture;
    CarriedMetadata carried;

    Colour(const PictureView &shaped, const OutputSettings &settings, const CarriedMetadata &given)
        : picture(shaped), carried(given) {
        // Without a profile there is nothing to convert from, so the pixels pass as they are and
        // no warning is given.
        if (settings.colour != OutputColour::Srgb || given.blocks == nullptr || given.blocks->icc.empty()) return;
        // ConvertToSrgb works in place and the view belongs to the caller, so the pixels are
        // copied first. The copy goes row by row because the two pitches may differ.
        converted = Picture(shaped.width, shaped.height);
        for (int32_t y = 0; y < shaped.height; ++y) {
            std::copy(shaped.row(y), shaped.row(y) + 4 * static_cast<size_t>(shaped.width), converted.row(y));
        }
        std::string why;
        // Pixels and profile change together: sRGB pixels beside the old profile would be shown
        // wrongly. On failure picture and carried keep their first values, so the original pixels
        // go out with their own profile.
        if (ConvertToSrgb(converted, given.blocks->icc, why)) {
            withoutProfile = *given.blocks;
            withoutProfile.icc.clear();
            carried.blocks = &withoutProfile;
            picture = converted.view();
        } else if (given.warnings != nullptr) {
            given.warnings->push_back(UnconvertedWarning(given.input, why));
        }
    }
    // A copy's picture and carried.blocks could still point into the object it was copied from.
    Colour(const Colour &) = delete;
    Colour &operator=(const Colour &) = delete;
};

}  // namespace

void WriteOutput(const PictureView &picture, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const std::string &path, const CarriedMetadata &carried) {
    WriteOutput(picture, format, settings, container, PlaceOf(path), carried);
}

void WriteOutput(const PictureView &shaped, OutputFormat format, const OutputSettings &settings,
                 const QbxInfo *container, const OutputPlace &place, const CarriedMetadata &given) {
    // Must stay alive to the end of the function, since picture and carried refer into it.
    Colour colour(shaped, settings, given);
    const PictureView &picture = colour.picture;
    const CarriedMetadata &carried = colour.carried;
    const ImageMetadata metadata = MetadataToWrite(carried, picture, format, settings);
    if (HostWrites(format, settings)) {
        const std::vector<uint8_t> bytes =
            HostFile(picture, format, settings, OutputFile::NameOf(place.path), metadata);
        // The finished file travels as raw bytes, so the library adds at most the container around
        // it. The encoding is over before an output is opened, so a failure there never touches
        // the place.
        return WriteBytesTo(bytes.data(), bytes.size(), container, place);
    }
    // Declared before the request that may point into it, and alive until WriteRequest returns.
    std::vector<uint8_t> packed;
    EncodeContext request = PictureRequest(picture, format, container, packed);
    WriteRequest(request, place);
}

std::vector<uint8_t> EncodeOutput(const PictureView &shaped, OutputFormat format, const OutputSettings &settings,
                                  const QbxInfo *container, const std::string &name, const CarriedMetadata &given) {
    Colour colour(shaped, settings, given);
    const PictureView &picture = colour.picture;
    const CarriedMetadata &carried = colour.carried;
    const ImageMetadata metadata = MetadataToWrite(carried, picture, format, settings);
    if (HostWrites(format, settings)) {
        std::vector<uint8_t> bytes = HostFile(picture, format, settings, name, metadata);
        // Without a container the host's bytes are already the whole output, so the pass through
        // the library is spared.
        if (container == nullptr) return bytes;
        return EncodeBytes(bytes.data(), bytes.size(), container, name);
    }
    std::vector<uint8_t> packed;
    EncodeContext request = PictureRequest(picture, format, container, packed);
    return EncodeRequest(request, name);
}

void WriteBytes(const std::vector<uint8_t> &bytes, const QbxInfo *container, const std::string &path) {
    WriteBytes(bytes.data(), bytes.size(), container, path);
}

void WriteBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &path) {
    WriteBytesTo(bytes, size, container, PlaceOf(path));
}

std::vector<uint8_t> EncodeBytes(const uint8_t *bytes, size_t size, const QbxInfo *container, const std::string &name) {
    // The same request as WriteBytesTo makes, run into memory, so size limit and wrapping agree
    // between the two.
    EncodeContext request = BytesRequest(bytes, size, container, name);
    return EncodeRequest(request, name);
}

}  // namespace pvhost
