#include "images.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <stdexcept>

namespace pvbench {
namespace {

void PutLe16(Bytes &out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(Bytes &out, size_t at, uint32_t value) {
    PutLe16(out, at, value & 0xFFFF);
    PutLe16(out, at + 2, value >> 16);
}

// Writes the 14-byte file header and the 40-byte info header, and leaves zeroed room for the
// palette, which the caller fills. With 256 entries the pixels start at 54 + 1024 = 1078. Fields
// not set here stay zero. The caller appends exactly imageBytes bytes.
Bytes BmpHeaders(int32_t width, int32_t height, uint32_t bits, uint32_t compression, uint32_t paletteEntries,
                 uint32_t imageBytes) {
    const uint32_t offBits = 54 + 4 * paletteEntries;
    Bytes out(offBits, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, offBits + imageBytes);
    PutLe32(out, 10, offBits);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    // A negative height keeps its two's complement bits, which is how BMP marks rows stored from
    // the top down.
    PutLe32(out, 22, static_cast<uint32_t>(height));
    PutLe16(out, 26, 1);
    PutLe16(out, 28, bits);
    PutLe32(out, 30, compression);
    PutLe32(out, 34, imageBytes);
    PutLe32(out, 46, paletteEntries);
    return out;
}

// Packs three bits of red, three of green and two of blue. Blue 200, green 100, red 50 gives 3 +
// 12 + 32 = 47.
uint8_t Index332(const uint8_t *bgra) {
    return static_cast<uint8_t>((bgra[2] & 0xE0) | ((bgra[1] >> 3) & 0x1C) | (bgra[0] >> 6));
}

// Must mirror the bit layout of Index332: entry 47 becomes blue 255, green 109, red 36. The fourth
// byte of each entry is left as the zero that BmpHeaders put there.
void Palette332(Bytes &out, size_t at) {
    for (uint32_t i = 0; i < 256; ++i) {
        out[at + 4 * i + 0] = static_cast<uint8_t>((i & 0x03) * 85);
        out[at + 4 * i + 1] = static_cast<uint8_t>(((i >> 2) & 0x07) * 255 / 7);
        out[at + 4 * i + 2] = static_cast<uint8_t>(((i >> 5) & 0x07) * 255 / 7);
    }
}

void PngWriteToVector(png_structp png, png_bytep data, size_t count) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// libpng needs a flush function here: given null it would use its default, which treats the io
// pointer as a FILE.
void PngFlushNothing(png_structp) {}

}  // namespace

std::string SizeLabel(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

Bytes EncodePng(const Picture &picture, int level, bool alpha, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must be set before the calls that write.
    // Both structs are released before the exception leaves.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the benchmark input");
    }
    png_set_write_fn(png, &out, PngWriteToVector, PngFlushNothing);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // These follow png_write_info, which sets up the row layout they change. The rows are BGRA in
    // memory; without alpha the filler setting makes libpng drop each fourth byte instead of
    // reading it as colour.
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Gives 7 passes for Adam7 and 1 otherwise. Each pass is handed all full rows, and libpng
    // picks the pixels it needs.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < picture.height; ++y) {
            png_write_row(png, picture.bgra.data() + static_cast<size_t>(y) * picture.width * 4);
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeJpeg(const Picture &picture, int quality, bool progressive) {
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, TurboJPEG allocates the output itself, so it is copied and
    // then released with tjFree.
    const int result = tjCompress2(handle, picture.bgra.data(), picture.width, picture.width * 4, picture.height,
                                   TJPF_BGRA, &jpeg, &size, TJSAMP_420, quality, progressive ? TJFLAG_PROGRESSIVE : 0);
    if (result != 0) {
        tjDestroy(handle);
        throw std::runtime_error("TurboJPEG could not write the benchmark input");
    }
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

Bytes EncodeBmp24BottomUp(const Picture &picture) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t rowBytes = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
    const auto imageBytes = static_cast<uint32_t>(rowBytes * picture.height);
    Bytes out = BmpHeaders(picture.width, picture.height, 24, 0, 0, imageBytes);
    const size_t start = out.size();
    out.resize(start + imageBytes, 0);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *in = picture.bgra.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width * 4;
        uint8_t *row = out.data() + start + y * rowBytes;
        for (int32_t x = 0; x < picture.width; ++x) std::memcpy(row + 3 * x, in + 4 * x, 3);
    }
    return out;
}

Bytes EncodeBmp32TopDown(const Picture &picture) {
    const auto imageBytes = static_cast<uint32_t>(picture.bgra.size());
    // Top-down rows of four bytes a pixel have the same order as the picture and need no padding,
    // so one copy is enough.
    Bytes out = BmpHeaders(picture.width, -picture.height, 32, 0, 0, imageBytes);
    const size_t start = out.size();
    out.resize(start + imageBytes);
    std::memcpy(out.data() + start, picture.bgra.data(), imageBytes);
    return out;
}

Bytes EncodeBmp8(const Picture &picture) {
    const size_t rowBytes = (static_cast<size_t>(picture.width) + 3) / 4 * 4;
    const auto imageBytes = static_cast<uint32_t>(rowBytes * picture.height);
    Bytes out = BmpHeaders(picture.width, picture.height, 8, 0, 256, imageBytes);
    Palette332(out, 54);
    const size_t start = out.size();
    out.resize(start + imageBytes, 0);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *in = picture.bgra.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width * 4;
        uint8_t *row = out.data() + start + y * rowBytes;
        for (int32_t x = 0; x < picture.width; ++x) row[x] = Index332(in + 4 * x);
    }
    return out;
}

// Encodes each row on its own, bottom row first. The indices 7 7 7 7 5 6 8 8 8 become 4 7, 1 5, 1
// 6, 3 8 and then the end-of-line pair 0 0.
Bytes EncodeBmpRle8(const Picture &picture) {
    Bytes data;
    std::vector<uint8_t> row(static_cast<size_t>(picture.width));
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *in = picture.bgra.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width * 4;
        for (int32_t x = 0; x < picture.width; ++x) row[x] = Index332(in + 4 * x);
        int32_t x = 0;
        while (x < picture.width) {
            int32_t run = 1;
            while (x + run < picture.width && run < 255 && row[x + run] == row[x]) ++run;
            if (run >= 3) {
                data.push_back(static_cast<uint8_t>(run));
                data.push_back(row[x]);
                x += run;
                continue;
            }
            // Literal stretch until the next run of three, at least three pixels long.
            int32_t end = x;
            // The stretch holds at least one pixel, since a run of three at x was handled above,
            // so the outer loop always advances. 255 is the most that the count byte can hold.
            while (end < picture.width && end - x < 255) {
                if (end + 2 < picture.width && row[end] == row[end + 1] && row[end] == row[end + 2]) break;
                ++end;
            }
            // After a zero byte the counts 0, 1 and 2 are commands, not lengths, so one or two
            // pixels are written as runs of one.
            if (end - x < 3) {
                for (; x < end; ++x) {
                    data.push_back(1);
                    data.push_back(row[x]);
                }
                continue;
            }
            data.push_back(0);
            data.push_back(static_cast<uint8_t>(end - x));
            data.insert(data.end(), row.begin() + x, row.begin() + end);
            // Literal data must fill an even number of bytes; the padding is not part of the
            // count.
            if ((end - x) % 2 != 0) data.push_back(0);
            x = end;
        }
        data.push_back(0);
        data.push_back(0);  // end of line
    }
    data.push_back(0);
    data.push_back(1);  // end of bitmap
    // The headers come last because they need the compressed size.
    Bytes out = BmpHeaders(picture.width, picture.height, 8, 1, 256, static_cast<uint32_t>(data.size()));
    Palette332(out, 54);
    const size_t start = out.size();
    out.resize(start + data.size());
    std::memcpy(out.data() + start, data.data(), data.size());
    return out;
}

namespace {

int GifWriteToVector(GifFileType *gif, const GifByteType *data, int count) {
    auto *out = static_cast<Bytes *>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

}  // namespace

Bytes EncodeGifAnimation(int32_t width, int32_t height, int32_t frames) {
    Bytes out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, GifWriteToVector, &error);
    if (gif == nullptr) throw std::runtime_error("giflib could not open the benchmark output");
    // A 6-7-6 colour cube (252 entries) padded to 256; index 255 is transparent.
    GifColorType colours[256] = {};
    // Undoes indexOf below: blue 51, green 84, red 255 gives 5 * 42 + 2 * 6 + 1 = 223, and entry
    // 223 holds those same values. The largest index is 251, so no picture colour lands on the
    // transparent 255.
    for (int i = 0; i < 252; ++i) {
        colours[i].Red = static_cast<GifByteType>((i / 42) * 51);
        colours[i].Green = static_cast<GifByteType>(((i / 6) % 7) * 42);
        colours[i].Blue = static_cast<GifByteType>((i % 6) * 51);
    }
    ColorMapObject *map = GifMakeMapObject(256, colours);
    // Has to precede the screen descriptor, because the version is written with it.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // Loop forever.
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof netscape, netscape);
    EGifPutExtensionBlock(gif, sizeof loop, loop);
    EGifPutExtensionTrailer(gif);

    const Picture graphic = MakeGraphic(width, height);
    auto indexOf = [&](int32_t x, int32_t y) {
        const uint8_t *p = graphic.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
        return static_cast<GifByteType>((p[2] / 51) * 42 + (p[1] / 42) * 6 + p[0] / 51);
    };
    std::vector<GifByteType> line(static_cast<size_t>(width));
    for (int32_t f = 0; f < frames; ++f) {
        // Frame 0 covers the canvas; the others a moving half-size rectangle.
        const bool full = f == 0;
        const int32_t w = full ? width : width / 2;
        const int32_t h = full ? height : height / 2;
        // The modulo keeps the rectangle on the canvas: at width 512, frame 4 starts at 292 % 257
        // = 35 and ends before column 291.
        const int32_t left = full ? 0 : (f * width / 7) % (width - w + 1);
        const int32_t top = full ? 0 : (f * height / 5) % (height - h + 1);
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f % 3 == 2 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        gcb.DelayTime = 4;
        gcb.TransparentColor = full ? NO_TRANSPARENT_COLOR : 255;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // The control block applies to the image that follows, so it is written before the
        // descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Every eighth diagonal band is transparent, so composition matters.
                const bool hole = !full && ((x + y + f * 16) / 32) % 8 == 0;
                // The source column moves by 37 a frame and wraps, so the frames differ in content
                // as well as in place.
                line[x] = hole ? 255 : indexOf((x + f * 37) % width, (top + y) % height);
            }
            EGifPutLine(gif, line.data(), w);
        }
    }
    GifFreeMapObject(map);
    // Closing writes the end of the file, so out is complete only after this.
    if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("giflib could not finish the benchmark input");
    return out;
}

}  // namespace pvbench
