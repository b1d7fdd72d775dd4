// The JPEG writer: the fixed settings, the block-wise output, the parameter
// checks and recovery, and a round trip through the decoder.
#include "codecs/jpg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/jpg_destination.h"
#include "support/decode.h"
#include "support/encode_session.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace {

using pvtest::Call;
using pvtest::EncodeSession;
using pvtest::MemoryStream;

// BGRA pixels of the made-up picture, with alpha bytes from `alphaSeed`.
std::vector<uint8_t> Picture(int width, int height, int pitch, uint32_t alphaSeed = 0, uint8_t padding = 0) {
    // The samples come three to a pixel in red, green, blue order; the loop below reorders them
    // into a buffer whose rows are `pitch` bytes apart.
    const std::vector<uint8_t> rgb = pvtest::MakeJpegSamples(width, height, 3, 3);
    // Every byte starts as `padding`, and the loop then overwrites the first width * 4 bytes of
    // each row, so only the bytes from there to the pitch keep that value. The pitch must be at
    // least width * 4, or the last row would run past the buffer.
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height, padding);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t *s = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            uint8_t *d = &pixels[static_cast<size_t>(y) * pitch + x * 4];
            // Red and blue trade places here: source order is R, G, B and the destination wants B,
            // G, R, A.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            // Seed 0 makes every alpha byte 0. Other seeds vary it by position, modulo 256: with
            // seed 77 the first pixel gets 77 and the fourth gets 77 * 4 = 308, stored as 52.
            d[3] = static_cast<uint8_t>(alphaSeed * (x + 7 * y + 1));
        }
    }
    return pixels;
}

// Noise keeps the file large at quality 50: several output blocks.
std::vector<uint8_t> Noise(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // The fixed start value gives the same bytes on each call, so files encoded from equal sizes
    // can be compared with each other.
    uint32_t noise = 12345;
    for (uint8_t &byte : pixels) {
        noise = noise * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator that wraps at 2^32 repeat
        // after short periods.
        byte = static_cast<uint8_t>(noise >> 24);
    }
    return pixels;
}

// Calls WriteJpeg on the session's context directly instead of going through session.write(). A
// failure is recorded with EXPECT and does not stop the caller, which then works on whatever bytes
// the session gathered.
std::vector<uint8_t> Encode(const std::vector<uint8_t> &pixels, int32_t width, int32_t height, int32_t pitch) {
    EncodeSession session(PV_KIND_JPEG);
    session.image(pixels.data(), width, height, pitch);
    EXPECT_TRUE(Pavo::Image::WriteJpeg(session.context()));
    return session.bytes();
}

TEST(JpgWriter, OnePixelImageCarriesAJfifHeaderAt96DotsPerInch) {
    const std::vector<uint8_t> file = Encode({10, 20, 30, 255}, 1, 1, 4);
    // The compared start is 18 bytes long, so this keeps the comparison and the two reads at the
    // end inside the file.
    ASSERT_GT(file.size(), 20u);
    // The segment length of 16 counts its own two bytes: 2 + 5 identifier + 2 version + 1 unit + 4
    // density leaves two thumbnail-size bytes, which are not compared. Densities are big-endian,
    // so 0x00 0x60 is 96.
    const uint8_t start[] = {0xFF, 0xD8,                    // start of image
                             0xFF, 0xE0, 0x00, 0x10,        // APP0, 16 bytes
                             'J',  'F',  'I',  'F',  0x00,  // identifier
                             0x01, 0x01,                    // version 1.01
                             0x01,                          // units: dots per inch
                             0x00, 0x60, 0x00, 0x60};       // 96 x 96
    EXPECT_EQ(std::memcmp(file.data(), start, sizeof start), 0);
    // The end-of-image marker closes the file, which shows that the last, partly filled block was
    // sent too.
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);
    const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
    ASSERT_TRUE(decoded.frameOk);
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
}

// What the file header says about the fixed settings.
TEST(JpgWriter, FileIsSequentialYCbCr420WithoutAdobeMarker) {
    const std::vector<uint8_t> file = Encode(Picture(40, 30, 160), 40, 30, 160);
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_decompress, which already reports
    // its own failures through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from `file` without copying it, so the vector must outlive `info`.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    EXPECT_EQ(info.num_components, 3);
    // Luma sampled 2 x 2 against chroma 1 x 1 is 4:2:0: for this 40 x 30 picture each chroma plane
    // holds 20 x 15 samples.
    EXPECT_EQ(info.comp_info[0].h_samp_factor, 2);
    EXPECT_EQ(info.comp_info[0].v_samp_factor, 2);
    EXPECT_EQ(info.comp_info[1].h_samp_factor, 1);
    EXPECT_EQ(info.comp_info[2].v_samp_factor, 1);
    EXPECT_FALSE(info.progressive_mode);
    // An interval of 0 means that the file has no restart markers.
    EXPECT_EQ(info.restart_interval, 0u);
    EXPECT_TRUE(info.saw_JFIF_marker);
    EXPECT_FALSE(info.saw_Adobe_marker);
    EXPECT_EQ(info.density_unit, 1);
    EXPECT_EQ(info.X_density, 96);
    EXPECT_EQ(info.Y_density, 96);
    jpeg_destroy_decompress(&info);
}

// libjpeg given RGB rows copied out of the BGRA pixels, with the settings
// written out one by one, produces the very same file.
TEST(JpgWriter, FileIsWhatLibjpegMakesOfTheRgbRows) {
    // With 4:2:0 libjpeg codes blocks of 16 x 16 pixels, so these widths cover one column, one
    // column past a block, exactly four blocks, and 12 blocks plus 11 columns. The height of 29
    // leaves a partial block row as well.
    for (int width : {1, 17, 64, 203}) {
        SCOPED_TRACE(width);
        const int height = 29;
        // Four spare bytes per row make the pitch differ from the row length, so a writer that
        // stepped by width * 4 would produce another file.
        const int pitch = width * 4 + 4;
        const std::vector<uint8_t> pixels = Picture(width, height, pitch, 5);
        const std::vector<uint8_t> file = Encode(pixels, width, height, pitch);

        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // Starting from a null pointer makes libjpeg allocate the output itself; the buffer then
        // belongs to the caller and is freed below.
        unsigned char *output = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &output, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first; they also overwrite
        // the other settings, so those follow.
        jpeg_set_defaults(&info);
        info.optimize_coding = TRUE;
        info.smoothing_factor = 0;
        // Quality 50 scales libjpeg's standard quantisation tables by 100 percent, so they are
        // used unchanged.
        jpeg_set_quality(&info, 50, FALSE);
        info.density_unit = 1;
        info.X_density = 96;
        info.Y_density = 96;
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the
        // source row. One row buffer is enough because libjpeg has taken the samples when the call
        // returns.
        while (info.next_scanline < info.image_height) {
            const uint8_t *source = &pixels[info.next_scanline * static_cast<size_t>(pitch)];
            for (int x = 0; x < width; ++x) {
                row[x * 3] = source[x * 4 + 2];
                row[x * 3 + 1] = source[x * 4 + 1];
                row[x * 3 + 2] = source[x * 4];
            }
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // `output` and `size` are final only after jpeg_finish_compress, because the buffer may
        // move as it grows. It survives jpeg_destroy_compress.
        const std::vector<uint8_t> expected(output, output + size);
        std::free(output);
        EXPECT_TRUE(file == expected);
    }
}

TEST(JpgWriter, AlphaAndRowPaddingNeverReachTheFile) {
    const int width = 33, height = 21, pitch = 33 * 4 + 20;
    const std::vector<uint8_t> plain = Encode(Picture(width, height, pitch, 0, 0x00), width, height, pitch);
    // Only the alpha bytes differ from the first picture here; in the next line only the 20
    // padding bytes behind each row do. Either one leaking into the samples would change the file.
    EXPECT_TRUE(plain == Encode(Picture(width, height, pitch, 77, 0x00), width, height, pitch));
    EXPECT_TRUE(plain == Encode(Picture(width, height, pitch, 0, 0xEE), width, height, pitch));
}

TEST(JpgWriter, OutputLeavesIn4096ByteBlocksAndOneFinalBlock) {
    const int width = 200, height = 200;
    const std::vector<uint8_t> pixels = Noise(width, height);
    MemoryStream sink;
    EncodeSession session(sink, PV_KIND_JPEG);
    ASSERT_EQ(session.image(pixels, width, height).write(), 1);
    const auto &calls = sink.calls();
    ASSERT_GE(calls.size(), 4u);
    uint32_t position = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(pvtest::ToString(calls[i]));
        ASSERT_EQ(calls[i].call, Call::Write);  // no tell, no seek
        // Each write must begin where the one before ended, so the blocks join without gaps or
        // overlaps.
        EXPECT_EQ(calls[i].before, position);
        if (i + 1 < calls.size()) {
            EXPECT_EQ(calls[i].arg1, 4096);
        } else {
            // The upper bound relies on this picture's file size not being a multiple of 4096; the
            // fixed noise keeps that size stable for a given libjpeg.
            EXPECT_GE(calls[i].arg1, 1);
            EXPECT_LE(calls[i].arg1, 4095);
        }
        position = calls[i].after;
    }
    EXPECT_EQ(position, sink.data().size());
    EXPECT_EQ(sink.data()[sink.data().size() - 1], 0xD9);
}

// A block the host does not store whole, full or final, ends the compression:
// the request fails and no block follows the short one.
TEST(JpgWriter, ShortBlockEndsTheFileWithZero) {
    const std::vector<uint8_t> pixels = Noise(200, 200);
    MemoryStream whole;
    EncodeSession complete(whole, PV_KIND_JPEG);
    ASSERT_EQ(complete.image(pixels, 200, 200).write(), 1);
    const uint32_t size = static_cast<uint32_t>(whole.data().size());
    // Every budget below must fall short of the whole file, and 2 * 4096 must still leave a block
    // to be refused.
    ASSERT_GT(size, 2 * 4096u);
    // In turn: the first block stores nothing, the second stores 100 of its 4096 bytes, the third
    // stores nothing after two whole ones, and the final block lacks its last byte.
    for (uint32_t budget : {0u, 4096u + 100, 2 * 4096u, size - 1}) {
        SCOPED_TRACE(budget);
        MemoryStream sink;
        sink.limitWrites(budget);
        EncodeSession session(sink, PV_KIND_JPEG);
        EXPECT_EQ(session.image(pixels, 200, 200).write(), 0);
        const auto &calls = sink.calls();
        ASSERT_FALSE(calls.empty());
        for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].result, 4096);
        EXPECT_LT(calls.back().result, calls.back().arg1) << sink.describeCalls();
        EXPECT_EQ(sink.data().size(), budget);
        // What did arrive is an unaltered beginning of the complete file.
        EXPECT_TRUE(std::equal(sink.data().begin(), sink.data().end(), whole.data().begin()));
    }
}

// libjpeg's last byte fills the buffer exactly: the block goes out whole and
// finishing writes nothing more.
TEST(JpgWriter, FullLastBlockIsNotFollowedByAnEmptyWrite) {
    using namespace Pavo::Image;
    MemoryStream sink;
    JpgDestinationManager destination{};
    ASSERT_TRUE(InitDestinationManager(destination, sink.stream()));
    // No compression is started: the test calls the three callbacks itself, in libjpeg's order.
    // They receive only this struct, so `dest` is the one field they need to find the destination.
    jpeg_compress_struct info{};
    info.dest = &destination.manager;
    destination.manager.init_destination(&info);
    EXPECT_EQ(destination.manager.free_in_buffer, 4096u);
    std::memset(destination.manager.next_output_byte, 0x42, 4096);
    // This is the state libjpeg leaves when its last byte fits exactly: the pointer just past the
    // buffer and no room left. Both values must move together, as they do for the partial block
    // below.
    destination.manager.next_output_byte += 4096;
    destination.manager.free_in_buffer = 0;
    EXPECT_TRUE(destination.manager.empty_output_buffer(&info));
    // The buffer was emptied just before, so there is nothing pending and the call count stays at
    // one.
    destination.manager.term_destination(&info);
    ASSERT_EQ(sink.calls().size(), 1u) << sink.describeCalls();
    EXPECT_EQ(sink.calls()[0].arg1, 4096);
    EXPECT_EQ(sink.data(), std::vector<uint8_t>(4096, 0x42));

    // And a partial block goes out as it is.
    destination.manager.next_output_byte += 10;
    destination.manager.free_in_buffer -= 10;
    destination.manager.term_destination(&info);
    ASSERT_EQ(sink.calls().size(), 2u);
    EXPECT_EQ(sink.calls()[1].arg1, 10);
    // The destination was set up by hand here, so its buffer has to be released by hand.
    ReleaseDestinationBuffer(destination);
}

TEST(JpgWriter, RefusedParametersWriteNothing) {
    struct Case {
        const char *name;
        int32_t width;
        int32_t height;
        int32_t pitch;
        bool nullPixels;
        bool nullStream;
    };
    // Each case spoils one value of a valid 4 x 4 request with pitch 16. The upper cases sit one
    // past the limits: 16384 against 16383, and 65533 against 65532, which is 16383 * 4.
    const Case cases[] = {
        {"width 0", 0, 4, 16, false, false},         {"width 16384", 16384, 4, 16, false, false},
        {"height 0", 4, 0, 16, false, false},        {"height 16384", 4, 16384, 16, false, false},
        {"negative width", -4, 4, 16, false, false}, {"pitch 0", 4, 4, 0, false, false},
        {"negative pitch", 4, 4, -16, false, false}, {"pitch 65533", 4, 4, 65533, false, false},
        {"null pixels", 4, 4, 16, true, false},      {"null stream", 4, 4, 16, false, true},
    };
    // This holds the pixels of a 4 x 4 image only, so the oversized cases must be refused before
    // any pixel is read.
    const std::vector<uint8_t> pixels(16 * 4, 0x80);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream sink;
        EncodeSession session(sink, PV_KIND_JPEG);
        EncodeContext &context = session.image(pixels.data(), c.width, c.height, c.pitch).context();
        // The nulls are put in after image() has filled the context, so all other fields stay
        // valid.
        if (c.nullPixels) context.pixels = nullptr;
        if (c.nullStream) context.stream = nullptr;
        EXPECT_FALSE(Pavo::Image::WriteJpeg(context));
        EXPECT_TRUE(sink.calls().empty());
        if (!c.nullStream) {
            // The same request through session.write() must report the refusal as 0, again without
            // a call to the stream.
            EXPECT_EQ(session.write(), 0);
            EXPECT_TRUE(sink.calls().empty());
        }
    }
}

TEST(JpgWriter, LargestAcceptedPitchAndSizesAreWritten) {
    // A one-row image 16383 pixels wide with the largest pitch.
    const std::vector<uint8_t> pixels(65532, 0x40);
    // 16383 * 4 = 65532, so the widest row fills the largest pitch exactly and the buffer holds
    // just that row.
    const std::vector<uint8_t> file = Encode(pixels, 16383, 1, 65532);
    const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
    ASSERT_TRUE(decoded.frameOk);
    EXPECT_EQ(decoded.width, 16383);
    EXPECT_EQ(decoded.height, 1);
}

// Behind a container header the writer produces the same file, which the
// container decoder hands to the JPEG decoder.
TEST(JpgWriter, WrappedInAContainerDecodesAsTheBareFile) {
    const int width = 45, height = 30;
    const std::vector<uint8_t> pixels = Picture(width, height, width * 4);
    const std::vector<uint8_t> bare = Encode(pixels, width, height, width * 4);
    QbxInfo info{};
    info.nineLeft = 3;
    MemoryStream sink;
    EncodeSession session(sink, PV_KIND_JPEG);
    ASSERT_EQ(session.image(pixels, width, height).container(&info).write(), 1);
    // The container must add bytes of its own; this also keeps the iterator in the next check
    // inside the data.
    ASSERT_GT(sink.data().size(), bare.size());
    // The JPEG is compared with the tail of the output, so nothing may follow it in the container.
    EXPECT_TRUE(std::equal(bare.begin(), bare.end(), sink.data().end() - static_cast<long>(bare.size())));
    const pvtest::Decoded plain = pvtest::DecodeBytes(bare);
    const pvtest::Decoded wrapped = pvtest::DecodeBytes(sink.data());
    ASSERT_TRUE(wrapped.frameOk);
    EXPECT_EQ(wrapped.width, width);
    EXPECT_EQ(wrapped.height, height);
    EXPECT_TRUE(wrapped.pixels == plain.pixels);
}

// Quality 50 on a smooth picture: close, but not exact.
TEST(JpgWriter, RoundTripThroughTheDecoderStaysClose) {
    const int width = 96, height = 64;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Each colour runs over the full range 0 to 255: blue along x (x = 47 gives 47 * 255 /
            // 95 = 126), green along y, red along the diagonal, where the last corner gives 158 *
            // 255 / 158 = 255.
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<uint8_t>((x + y) * 255 / (width + height - 2));
            p[3] = 0;  // dropped: the decoder delivers 255
        }
    }
    const pvtest::Decoded decoded = pvtest::DecodeBytes(Encode(pixels, width, height, width * 4));
    ASSERT_TRUE(decoded.frameOk);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    uint64_t total = 0;
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Alpha is checked exactly and left out of the sum, which is why the mean divides by three
        // samples per pixel.
        if (i % 4 == 3) {
            ASSERT_EQ(decoded.pixels[i], 255);
            continue;
        }
        const int difference = std::abs(static_cast<int>(decoded.pixels[i]) - pixels[i]);
        total += static_cast<uint64_t>(difference);
        worst = std::max(worst, difference);
    }
    const double mean = static_cast<double>(total) / (static_cast<double>(width) * height * 3);
    // Measured: a mean error of about 1.7 and at most 11 per sample.
    EXPECT_LT(mean, 3.0);
    // The mean alone could hide a few badly wrong samples, so the largest single error has its own
    // limit.
    EXPECT_LE(worst, 24);
    EXPECT_GT(mean, 0.0);  // lossy after all
}

// Optimised Huffman tables need the whole image's coefficients; below that
// memory ceiling libjpeg raises a fatal error. The call ends with 0 and,
// under the sanitizer build, with nothing leaked.
TEST(JpgWriter, FatalLibjpegErrorEndsTheCallWithZero) {
    const std::vector<uint8_t> pixels = Picture(256, 256, 1024);
    EncodeSession session(PV_KIND_JPEG);
    EncodeContext &context = session.image(pixels.data(), 256, 256, 1024).context();
    {
        // The ceiling lasts only for this block, so the second call below runs without it.
        pvtest::JpegMemoryCeiling ceiling("1");
        EXPECT_FALSE(Pavo::Image::WriteJpeg(context));
    }
    // Nothing of the failed call lingers: the next one works.
    MemoryStream again;
    // Pixels, size and pitch stay in the context; only the stream is replaced, so the second file
    // starts in an empty sink.
    context.stream = again.stream();
    EXPECT_TRUE(Pavo::Image::WriteJpeg(context));
}

}  // namespace
