// How much writing rows straight into a BGRA buffer saves over taking RGB
// samples and converting them, on both sides of libjpeg:
//   decode: JCS_RGB into one sample row + per-pixel reorder, or JCS_EXT_BGRA
//           written by libjpeg straight into the destination rows;
//   encode: BGRA rows copied to RGB for JCS_RGB input, or the BGRA rows handed
//           to libjpeg as JCS_EXT_BGRA.
// Both variants of each side are checked to give identical bytes.
//
// Uses libjpeg only. Built with the tests; run it from the build folder:
//   bench/jpeg_row_output [width height repeats]

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Blue rises with x and green with y, both with noise added, while red is the pattern x ^ y. The
// noise starts from a fixed seed, so equal sizes give equal pictures.
std::vector<uint8_t> MakePicture(int width, int height) {
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, shifted to -8 to 7. For the first pixel noise
            // becomes 1015568748, its top bits are 3 and n is -5; blue and green are then -5 &
            // 0xFF = 251, so values wrap round instead of being clamped.
            const int n = static_cast<int>(noise >> 28) - 8;
            p[0] = static_cast<uint8_t>((x * 255 / width + n) & 0xFF);
            p[1] = static_cast<uint8_t>((y * 255 / height + n) & 0xFF);
            p[2] = static_cast<uint8_t>(((x ^ y) & 0xFF));
            p[3] = 255;
        }
    }
    return bgra;
}

// Only the input format depends on direct; every other setting is shared, so the two variants can
// be compared byte for byte.
std::vector<uint8_t> Encode(const std::vector<uint8_t> &bgra, int width, int height, bool direct, bool progressive,
                            int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The default error manager prints a message and exits the process on a fatal error, so there
    // is no failure path to clean up here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output with malloc and enlarges it as needed; out
    // and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = direct ? 4 : 3;
    info.in_color_space = direct ? JCS_EXT_BGRA : JCS_RGB;
    // Needs in_color_space already set, since it derives the file's colour space from it. It also
    // resets the coding options, so the Huffman, quality and progression settings have to follow
    // it.
    jpeg_set_defaults(&info);
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, quality, FALSE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        // JSAMPROW is not const, hence the cast, though the compressor only reads the row. In
        // direct mode this pointer goes to libjpeg without a copy.
        uint8_t *source = const_cast<uint8_t *>(&bgra[info.next_scanline * static_cast<size_t>(width) * 4]);
        JSAMPROW rows[1] = {source};
        if (!direct) {
            for (int x = 0; x < width; ++x) {
                // Swaps blue and red and drops alpha: B, G, R, A of 10, 20, 30, 255 becomes 30,
                // 20, 10.
                row[x * 3] = source[x * 4 + 2];
                row[x * 3 + 1] = source[x * 4 + 1];
                row[x * 3 + 2] = source[x * 4];
            }
            rows[0] = row.data();
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied before the free, because the vector cannot take over malloc memory. Both variants pay
    // for this copy.
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

// Decodes into bgra, which is resized to fit. When the caller passes the same vector again for the
// same file, the resize changes nothing, so only the first run pays for allocating and zeroing it.
void Decode(const std::vector<uint8_t> &file, bool direct, std::vector<uint8_t> &bgra) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = direct ? JCS_EXT_BGRA : JCS_RGB;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    const size_t pitch = static_cast<size_t>(info.output_width) * 4;
    bgra.resize(pitch * info.output_height);
    // One RGB row from libjpeg's image pool, released along with the decompressor's other memory,
    // so it needs no free. It is allocated in direct mode as well, though only the converting path
    // uses it.
    JSAMPARRAY samples =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
        uint8_t *target = &bgra[info.output_scanline * pitch];
        if (direct) {
            // Reading a row advances output_scanline, which is what moves both this path and the
            // converting one forward.
            jpeg_read_scanlines(&info, &target, 1);
            continue;
        }
        jpeg_read_scanlines(&info, samples, 1);
        const uint8_t *s = samples[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, s += 3, target += 4) {
            target[0] = s[2];
            target[1] = s[1];
            target[2] = s[0];
            // JCS_EXT_BGRA output has 255 in the fourth byte, so the converting path must write it
            // too or the buffers would differ.
            target[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Keeps the shortest run, which leaves out one-off costs such as the first allocation once there
// are at least two repeats. With zero or fewer repeats the work is never run and the result stays
// 1e30.
template <class Work>
double BestMs(int repeats, Work &&work) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    // Width and height are taken only as a pair; a single argument is ignored and 4000 x 3000 is
    // used.
    const int width = argc > 2 ? std::atoi(argv[1]) : 4000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 7;
    const std::vector<uint8_t> picture = MakePicture(width, height);
    std::printf("%d x %d, best of %d\n", width, height, repeats);

    for (bool progressive : {false, true}) {
        // Both decoders read this one file, so a difference between a and b can only come from the
        // output path.
        const std::vector<uint8_t> file = Encode(picture, width, height, false, progressive, 85);
        std::vector<uint8_t> a, b;
        const double convert = BestMs(repeats, [&] { Decode(file, false, a); });
        const double direct = BestMs(repeats, [&] { Decode(file, true, b); });
        std::printf("decode %-11s RGB + reorder %8.2f ms   EXT_BGRA %8.2f ms   identical: %s\n",
                    progressive ? "progressive" : "baseline", convert, direct, a == b ? "yes" : "NO");
    }
    // Here the compared bytes are the finished JPEG files, each left by the last repeat of its
    // variant.
    std::vector<uint8_t> a, b;
    const double copy = BestMs(repeats, [&] { a = Encode(picture, width, height, false, false, 50); });
    const double direct = BestMs(repeats, [&] { b = Encode(picture, width, height, true, false, 50); });
    std::printf("encode q50 optimised  RGB copy      %8.2f ms   EXT_BGRA %8.2f ms   identical: %s\n", copy, direct,
                a == b ? "yes" : "NO");
    return 0;
}
