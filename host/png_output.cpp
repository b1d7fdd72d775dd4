#include "png_output.h"

#include <png.h>
#include <zlib.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "errors.h"
#include "png_metadata.h"
#include "png_palette.h"

namespace pvhost {
namespace {

int ChannelsOf(PngLayout layout) {
    switch (layout) {
        case PngLayout::Grey:
            return 1;
        case PngLayout::GreyAlpha:
            return 2;
        case PngLayout::Rgb:
            return 3;
        case PngLayout::Rgba:
            break;
    }
    return 4;
}

// BGRA pixels to the layout's samples.
void PackRow(const uint8_t *from, int32_t width, PngLayout layout, uint8_t *to) {
    for (int32_t x = 0; x < width; ++x, from += 4) {
        switch (layout) {
            // The three colours are equal in a grey picture, so blue stands for all of them.
            case PngLayout::Grey:
                *to++ = from[0];
                break;
            case PngLayout::GreyAlpha:
                *to++ = from[0];
                *to++ = from[3];
                break;
            case PngLayout::Rgb:
                *to++ = from[2];
                *to++ = from[1];
                *to++ = from[0];
                break;
            case PngLayout::Rgba:
                *to++ = from[2];
                *to++ = from[1];
                *to++ = from[0];
                *to++ = from[3];
                break;
        }
    }
}

// What the guarded write works on: plain data only, because libpng leaves a
// failure by longjmp, which skips every destructor on the way.
struct PngJob {
    const PictureView *picture;
    PngLayout layout;
    const PngPalette *palette;  // rows of palette entries instead of the layout's when set
    int level;
    uint8_t *row;  // one packed row
    std::vector<uint8_t> *out;
    const ImageMetadata *metadata;  // null: no blocks beside the pixels
    const char *xmpText;            // the metadata's XMP with a NUL behind it
    bool outOfMemory;
    char message[200];  // what libpng said when it failed
};

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto *job = static_cast<PngJob *>(png_get_io_ptr(png));
    try {
        job->out->insert(job->out->end(), data, data + length);
        return;
    } catch (const std::bad_alloc &) {
        job->outOfMemory = true;
    }
    png_error(png, kOutOfMemory);
}

// Nothing is held back to flush, but passing null would select libpng's own flush, which takes the
// io pointer for a FILE.
void Flush(png_structp) {}

// Whether `text` starts with the lower-case `prefix`, in either case.
bool StartsWithIgnoringCase(const char *text, const char *prefix) {
    for (; *prefix != 0; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    }
    return true;
}

// libpng's words for memory that ran out, its own or zlib's. Nothing is
// allocated here: the callback leaves by longjmp.
bool SaysOutOfMemory(const char *message) {
    return StartsWithIgnoringCase(message, "out of memory") || StartsWithIgnoringCase(message, "insufficient memory");
}

void Fail(png_structp png, png_const_charp message) {
    auto *job = static_cast<PngJob *>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message != nullptr ? message : "");
    job->outOfMemory = job->outOfMemory || SaysOutOfMemory(job->message);
    png_longjmp(png, 1);
}
void Warn(png_structp, png_const_charp) {}

// The header, PLTE and tRNS of a picture written as palette entries.
void SetPaletteHeader(png_structp png, png_infop info, const PictureView &picture, const PngPalette &palette) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 palette.bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    for (int i = 0; i < palette.count; ++i) {
        entries[i].red = palette.rgb[3 * static_cast<size_t>(i)];
        entries[i].green = palette.rgb[3 * static_cast<size_t>(i) + 1];
        entries[i].blue = palette.rgb[3 * static_cast<size_t>(i) + 2];
    }
    png_set_PLTE(png, info, entries, palette.count);
    if (palette.transparent > 0) png_set_tRNS(png, info, palette.alpha.data(), palette.transparent, nullptr);
    // Filters predict samples from their neighbours, which entry numbers are not.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
}

bool WriteGuarded(png_structp png, png_infop info, PngJob &job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &job, Append, Flush);
    const PictureView &picture = *job.picture;
    png_set_compression_level(png, job.level);
    if (job.palette != nullptr) {
        SetPaletteHeader(png, info, picture, *job.palette);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                     static_cast<int>(job.layout), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        // Filtered rows deflate best with the strategy made for them
        // (measured on the corpus: see bench/README.md).
        png_set_compression_strategy(png, Z_FILTERED);
    }
    if (job.metadata != nullptr) SetPngMetadata(png, info, *job.metadata, job.xmpText);
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; ++y) {
        if (job.palette != nullptr) {
            PackPaletteRow(picture.row(y), picture.width, *job.palette, job.row);
        } else {
            PackRow(picture.row(y), picture.width, job.layout, job.row);
        }
        png_write_row(png, job.row);
    }
    // Every chunk was written before the image data; given the info again,
    // libpng 1.6.39 would write eXIf a second time behind it.
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// Colours under zero alpha count too, so one transparent red pixel rules out grey. The scan stops
// at the end of a row once both answers are no.
PngLayout SmallestPngLayout(const PictureView &picture) {
    bool opaque = true, grey = true;
    for (int32_t y = 0; y < picture.height && (opaque || grey); ++y) {
        const uint8_t *p = picture.row(y);
        for (int32_t x = 0; x < picture.width; ++x, p += 4) {
            opaque = opaque && p[3] == 255;
            grey = grey && p[0] == p[1] && p[1] == p[2];
        }
    }
    if (grey) return opaque ? PngLayout::Grey : PngLayout::GreyAlpha;
    return opaque ? PngLayout::Rgb : PngLayout::Rgba;
}

std::vector<uint8_t> EncodePng(const PictureView &picture, int level, const ImageMetadata *metadata) {
    PngLayout layout = SmallestPngLayout(picture);
    if (metadata != nullptr) layout = LayoutForProfile(layout, *metadata);
    // Palette entries are colours: a kept profile other than an RGB one (a
    // grey one, which LayoutForProfile leaves on grey) cannot go with them.
    const bool paletteTakesProfile =
        metadata == nullptr || metadata->icc.empty() || LayoutForProfile(PngLayout::Grey, *metadata) == PngLayout::Rgb;
    auto palette = std::make_unique<PngPalette>();
    const bool indexed = paletteTakesProfile && FindPngPalette(picture, *palette) &&
                         PaletteIsSmaller(*palette, ChannelsOf(layout), picture.width, picture.height);
    std::vector<uint8_t> row(indexed ? PaletteRowBytes(*palette, picture.width)
                                     : static_cast<size_t>(picture.width) * static_cast<size_t>(ChannelsOf(layout)));
    std::vector<uint8_t> out;
    const std::string xmpText = metadata != nullptr ? std::string(metadata->xmp.begin(), metadata->xmp.end()) : "";
    PngJob job{&picture, layout, indexed ? palette.get() : nullptr, level, row.data(), &out, metadata, xmpText.c_str(),
               false,    {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool created = info != nullptr;
    const bool written = created && WriteGuarded(png, info, job);
    png_destroy_write_struct(&png, &info);
    if (job.outOfMemory || !created) throw std::bad_alloc();
    if (!written) throw HostError("libpng refused the image: " + LowerFirst(job.message), ErrorKind::Encode);
    return out;
}

}  // namespace pvhost
