/*
 * Turns a PNG layout into file bytes through libpng's write callbacks, and decodes PNG bytes back
 * to 8-bit BGRA as a reference. Encoding packs the samples into rows, then hands libpng pointers
 * to them while the output collects in a vector. Decoding runs in two guarded steps: the header
 * step settles size and transformations, the caller allocates from those figures, and the body
 * step fills the rows. Errors leave libpng by a long jump, so the functions that call setjmp hold
 * no objects with destructors; their callers own the vectors and destroy the libpng structs.
 * Single chunks and whole files can also be assembled by hand, without libpng.
 */
#include "support/png_builder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace pvtest {
namespace {

// libpng requires its error handler not to return. The jump lands in the setjmp of the function
// now driving libpng, which then returns false.
[[noreturn]] void JumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Dropping a warning lets libpng carry on, unlike an error.
void Quiet(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, size_t count) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
// A real function is needed here: given null, libpng falls back to its own flush, which treats the
// io pointer as a FILE.
void NoFlush(png_structp) {}

int Channels(int colorType) {
    switch (colorType) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        // Covers type 6 and also invalid types, which libpng refuses later in png_set_IHDR.
        default:
            return 4;
    }
}

// Packs the samples of each row the way the file stores them.
std::vector<std::vector<uint8_t>> PackRows(const PngLayout &p) {
    const size_t perRow = static_cast<size_t>(p.width) * Channels(p.colorType);
    std::vector<std::vector<uint8_t>> rows(p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        std::vector<uint8_t> &row = rows[y];
        // Rounds up to whole bytes: 3 samples of 4 bits are 12 bits, (12 + 7) / 8 = 2 bytes. The
        // zero fill matters because low depths are ORed in below.
        row.assign((perRow * p.bitDepth + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i) {
            // at() throws std::out_of_range when the layout has too few samples; surplus ones are
            // ignored.
            const uint16_t v = p.samples.at(y * perRow + i);
            if (p.bitDepth == 16) {
                // PNG stores 16-bit samples high byte first.
                row[2 * i] = static_cast<uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<uint8_t>(v);
            } else if (p.bitDepth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                const size_t bit = i * p.bitDepth;
                // The leftmost sample takes the high bits. At depth 2, sample 1 starts at bit 2
                // and shifts by 8 - 2 - 2 = 4, so a value of 3 gives 0x30. A value too large for
                // the depth would spill into the sample before it.
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - p.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

// setjmp lives here, with only plain pointers handed in.
bool WriteWithLibpng(png_structp png, png_infop info, const PngLayout &p, std::vector<uint8_t> *out, png_bytep *rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, out, Append, NoFlush);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) {
        // png_color is three bytes in red, green, blue order, so the triples can be passed as they
        // lie; the division drops an incomplete last one.
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(p.palette.data()),
                     static_cast<int>(p.palette.size() / 3));
    }
    png_color_16 trans{};
    // At most one kind of transparency is written: palette alpha wins over grey, grey over RGB.
    if (!p.paletteAlpha.empty()) {
        png_set_tRNS(png, info, p.paletteAlpha.data(), static_cast<int>(p.paletteAlpha.size()), nullptr);
    } else if (p.transparentGrey) {
        trans.gray = *p.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &trans);
    } else if (p.transparentRgb) {
        trans.red = (*p.transparentRgb)[0];
        trans.green = (*p.transparentRgb)[1];
        trans.blue = (*p.transparentRgb)[2];
        png_set_tRNS(png, info, nullptr, 0, &trans);
    }
    png_write_info(png, info);
    // Takes full rows even for Adam7, since libpng picks out the pixels of each pass itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// A read cursor over borrowed bytes, which must outlive the decoding. The position never passes
// the size, so the subtraction in ReadFromSource cannot wrap.
struct Source {
    const std::vector<uint8_t> *bytes;
    size_t position;
};

void ReadFromSource(png_structp png, png_bytep data, size_t count) {
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    // libpng expects exactly the count it asked for, so a short read has to be raised as an error.
    if (source->bytes->size() - source->position < count) png_error(png, "end of data");
    std::memcpy(data, source->bytes->data() + source->position, count);
    source->position += count;
}

bool ReadHeader(png_structp png, png_infop info, Source *source, uint64_t maxPixels) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_read_fn(png, source, ReadFromSource);
    // No chunk beyond IHDR, PLTE, tRNS, IDAT and IEND affects these pixels;
    // skipping the others keeps huge text chunks from being allocated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    // Widened first, because 65536 x 65536 would wrap to 0 in 32 bits. Checking here comes before
    // the caller allocates its pixel buffers.
    if (static_cast<uint64_t>(png_get_image_width(png, info)) * png_get_image_height(png, info) > maxPixels) {
        return false;
    }
    // One set of transformations for every colour type: expand (palette, low
    // depths and tRNS), 16 to 8 bits, grey to RGB, RGB to BGR.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Has to precede png_read_update_info, so that png_read_image can merge the Adam7 passes into
    // whole rows.
    png_set_interlace_handling(png);
    // From here on the info struct reports the transformed channels and row size, which
    // PngReferenceDecode allocates by.
    png_read_update_info(png, info);
    return true;
}

bool ReadBody(png_structp png, png_infop info, png_bytep *rows) {
    // A new jump target is needed: the one set in ReadHeader died when that function returned.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_image(png, rows);
    // Reads on to IEND, so a file cut off after its pixel data fails too.
    png_read_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> BuildPng(const PngLayout &layout) {
    std::vector<std::vector<uint8_t>> rows = PackRows(layout);
    std::vector<png_bytep> rowPointers;
    for (auto &row : rows) rowPointers.push_back(row.data());
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool ok = info != nullptr && WriteWithLibpng(png, info, layout, &out, rowPointers.data());
    png_destroy_write_struct(&png, &info);
    // A failure midway leaves the bytes already appended, so they are discarded.
    if (!ok) out.clear();
    return out;
}

std::optional<PngReference> PngReferenceDecode(const std::vector<uint8_t> &bytes, uint64_t maxPixels) {
    Source source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::optional<PngReference> result;
    if (info != nullptr && ReadHeader(png, info, &source, maxPixels)) {
        PngReference image;
        image.width = png_get_image_width(png, info);
        image.height = png_get_image_height(png, info);
        const size_t channels = png_get_channels(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        std::vector<uint8_t> raw(rowBytes * image.height);
        std::vector<png_bytep> rows;
        for (uint32_t y = 0; y < image.height; ++y) rows.push_back(raw.data() + y * rowBytes);
        if (ReadBody(png, info, rows.data())) {
            // Three channels: BGR without alpha, which the library fills with 255.
            image.bgra.resize(static_cast<size_t>(image.width) * image.height * 4);
            for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
                // With 8-bit samples a row is exactly width * channels bytes, so one pixel index
                // can run across row ends in both buffers.
                for (size_t c = 0; c < 3; ++c) image.bgra[4 * i + c] = raw[channels * i + c];
                image.bgra[4 * i + 3] = channels == 4 ? raw[channels * i + 3] : 255;
            }
            result = std::move(image);
        }
    }
    // Reached after success and failure alike, also with a null info; result is still empty unless
    // the body was read whole.
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

std::vector<uint8_t> PngChunk(const char (&type)[5], const std::vector<uint8_t> &body) {
    std::vector<uint8_t> chunk;
    const auto size = static_cast<uint32_t>(body.size());
    chunk.insert(chunk.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    // Leaves out the terminating zero of the string literal.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // The checksum covers type and body but not the length, hence the 4 bytes skipped. A 13-byte
    // body makes a chunk of 4 + 4 + 13 + 4 = 25 bytes, 17 of them summed.
    const auto crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    chunk.insert(chunk.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                               static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
    return chunk;
}

std::vector<uint8_t> PngFile(const std::vector<std::vector<uint8_t>> &chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Chunks go in unchecked and in the given order, so missing, repeated or misplaced ones reach
    // the file as they are.
    for (const std::vector<uint8_t> &chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

}  // namespace pvtest
