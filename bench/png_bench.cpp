// PNG decoding against libpng's simplified API (into BGRA), libspng (into
// RGBA8) and stb_image; PNG writing at compression level 0 against libpng with
// the same settings and libspng.
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>

#include "codecs.h"
#include "harness.h"

namespace pvbench {
namespace {

// Parses the header first to learn the size, then decodes into the caller's buffer, which must
// already be large enough because it is not grown here.
bool LibpngSimplifiedDecode(const Bytes &file, Bytes &out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return false;
    // Set before PNG_IMAGE_SIZE, which takes the bytes per pixel from it: 100 x 50 in BGRA needs
    // 20000 bytes.
    image.format = PNG_FORMAT_BGRA;
    if (out.size() < PNG_IMAGE_SIZE(image)) {
        png_image_free(&image);
        return false;
    }
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool SpngDecode(const Bytes &file, Bytes &out) {
    spng_ctx *context = spng_ctx_new(0);
    if (context == nullptr) return false;
    size_t size = 0;
    // The chain stops at the first failure, so nothing is decoded until the image is known to fit
    // in out. The context is freed either way.
    bool ok = spng_set_png_buffer(context, file.data(), file.size()) == 0 &&
              spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0 && size <= out.size() &&
              spng_decode_image(context, out.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    spng_ctx_free(context);
    return ok;
}

void LibpngWriteToVector(png_structp png, png_bytep data, size_t count) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// libpng replaces a null flush function with its stdio one, which treats the io pointer as a
// FILE*, but here that pointer is a vector.
void LibpngFlushNothing(png_structp) {}

// The settings the library's writer uses: level 0, the filtered strategy,
// libpng's default row filters, BGRA rows swapped by libpng.
bool LibpngEncodeLevel0(const Picture &picture, Bytes &out) {
    // Clearing keeps the capacity, so repeated runs write into the memory already reserved.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value, so the calls that follow
    // need no checks of their own.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, LibpngWriteToVector, LibpngFlushNothing);
    png_set_compression_level(png, Z_NO_COMPRESSION);
    png_set_compression_strategy(png, Z_FILTERED);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(png);
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.bgra.data() + static_cast<size_t>(y) * picture.width * 4);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// libspng takes red first; it gets its own RGBA copy of the picture, made
// outside the timing.
bool SpngEncodeLevel0(const Bytes &rgba, int32_t width, int32_t height) {
    spng_ctx *context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (context == nullptr) return false;
    // libspng grows a buffer of its own here, so this case takes no output vector.
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 0);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // SPNG_FMT_PNG means the pixels are already laid out as the header says, 8-bit RGBA; the
    // finalize flag also writes the end of the file.
    bool ok = spng_set_ihdr(context, &ihdr) == 0 &&
              spng_encode_image(context, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
    if (ok) {
        size_t length = 0;
        int error = 0;
        // The call hands the buffer to the caller, who must free it; the context no longer does.
        void *png = spng_get_png_buffer(context, &length, &error);
        ok = png != nullptr && error == 0;
        std::free(png);
    }
    spng_ctx_free(context);
    return ok;
}

// Adds one case per decoder for the same file. The first three factories fetch the file and
// allocate the output while building the Operation, so running it only decodes. The Operation
// keeps a reference to the bytes, so what file returns must outlive it.
void AddDecodeGroup(const std::string &group, std::function<const Bytes &()> file, int32_t width, int32_t height) {
    // Widened first, since 50000 x 50000 is 2500000000 pixels, more than an int32_t holds.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
    auto outFor = [pixels] { return std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4); };
    AddCase(group, "pvimage", size, [file, outFor](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out] { return PvDecode(bytes, *out); };
    });
    AddCase(group, "libpng_simplified", size, [file, outFor](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out] { return LibpngSimplifiedDecode(bytes, *out); };
    });
    AddCase(group, "libspng", size, [file, outFor](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out] { return SpngDecode(bytes, *out); };
    });
    AddCase(group, "stb_image", size, [file](std::string &why) -> Operation { return StbCase(file(), why); });
}

}  // namespace

void RegisterPng() {
    for (int32_t side : Sides()) {
        for (bool alpha : {true, false}) {
            const std::string kind = alpha ? "rgba_level6" : "rgb_level6";
            // Both the kind and the side go into the key, so that no two pictures share a cache
            // entry: side 256 gives png_rgba_level6_256 and png_rgb_level6_256.
            const std::string key = "png_" + kind + "_" + std::to_string(side);
            auto file = [side, alpha, key]() -> const Bytes & {
                return Cached(key, [&] { return EncodePng(GraphicOf(side), 6, alpha); });
            };
            AddDecodeGroup("PngDecode/" + kind + "/" + SizeLabel(side, side), file, side, side);
        }
    }

    ForEachCorpusFile({"png/libjpeg-turbo/monkey16.png", "png/pillow/uncompressed_rgb.png", "png/pngsuite/basn6a08.png",
                       "png/pngsuite/basi2c08.png"},
                      [](const std::filesystem::path &path, const Bytes &bytes) {
                          int32_t width = 0, height = 0;
                          // The probed size fixes the output buffers and pixel counts; a file that
                          // PvProbe rejects gets no cases.
                          if (!PvProbe(bytes, width, height)) return;
                          AddDecodeGroup(
                              "PngDecode/corpus:" + path.filename().string(),
                              [&bytes]() -> const Bytes & { return bytes; }, width, height);
                      });

    for (int32_t side : Sides()) {
        const std::string group = "PngEncode/level0/" + SizeLabel(side, side);
        const int64_t pixels = static_cast<int64_t>(side) * side;
        auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
        auto reserved = [pixels] {
            auto out = std::make_shared<Bytes>();
            // Stored data is slightly larger than the pixels, with a filter byte per row and block
            // and chunk headers, so room is added: side 256 reserves 262144 + 8192 + 4096 = 274432
            // bytes. Only capacity is set; the vector stays empty.
            out->reserve(static_cast<size_t>(pixels) * 4 + static_cast<size_t>(pixels) / 8 + 4096);
            return out;
        };
        AddCase(group, "pvimage", size, [side, reserved](std::string &) -> Operation {
            auto out = reserved();
            return [&picture = GraphicOf(side), out] { return PvEncode(2, picture, *out); };
        });
        AddCase(group, "libpng", size, [side, reserved](std::string &) -> Operation {
            auto out = reserved();
            return [&picture = GraphicOf(side), out] { return LibpngEncodeLevel0(picture, *out); };
        });
        AddCase(group, "libspng", size, [side](std::string &) -> Operation {
            const Picture &picture = GraphicOf(side);
            auto rgba = std::make_shared<Bytes>(picture.bgra);
            // Swaps blue and red in each pixel: 10 20 30 255 becomes 30 20 10 255.
            for (size_t i = 0; i < rgba->size(); i += 4) std::swap((*rgba)[i], (*rgba)[i + 2]);
            return [rgba, side] { return SpngEncodeLevel0(*rgba, side, side); };
        });
    }
}

}  // namespace pvbench
