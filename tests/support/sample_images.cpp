/*
 * Makes the sample set from three sources: BMP layouts built by hand, the library's own encoder
 * and giflib. SampleImages collects them all, wraps some results in QBX containers by passing them
 * back through EncodeImage as raw bytes, and drops whatever came out empty. The makers signal
 * failure by an empty vector, so one refused image does not stop the rest. Sizes and colours are
 * fixed by formulas, which gives the same input pictures on every run.
 */
#include "support/sample_images.h"

#include <gif_lib.h>

#include <cstring>

#include "support/bmp_builder.h"
#include "support/encode_session.h"

namespace pvtest {
namespace {

using Bytes = std::vector<uint8_t>;

// A gradient with a hard edge and varying alpha.
Bytes Picture(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Runs from 0 to 255 across the width: at width 9, column 8 gives 8 * 255 / 8 = 255. A
            // width of 1 divides by 1 instead of 0.
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = x < width / 2 ? 200 : 30;
            // Wraps at 256, so alpha jumps: x + y = 6 gives 240, and 7 gives 280 - 256 = 24.
            p[3] = static_cast<uint8_t>((x + y) * 40);
        }
    }
    return pixels;
}

// giflib takes a return value other than count as a failed write. UserData is the vector given to
// EGifOpen.
int WriteToVector(GifFileType *gif, const GifByteType *bytes, int count) {
    auto *out = static_cast<Bytes *>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void AddBmps(std::vector<NamedImage> &out) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    std::vector<std::vector<uint32_t>> indices(5, std::vector<uint32_t>(7));
    std::vector<std::vector<uint32_t>> colours(5, std::vector<uint32_t>(7));
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            indices[y][x] = (x + y) % 2;
            // The largest parts are 216, 200 and 200, so none carries into the next channel.
            colours[y][x] = (x * 36) << 16 | (y * 50) << 8 | ((x + y) * 20);
        }
    }
    out.push_back({"bmp-1bit.bmp", BuildBmp(PictureLayout(1, indices, true, {0x102030, 0xF0E0D0}))});
    for (auto &row : indices) {
        for (uint32_t &v : row) v = (v * 5 + 1) % 6;
    }
    out.push_back({"bmp-4bit.bmp", BuildBmp(PictureLayout(4, indices, true, palette))});
    out.push_back({"bmp-8bit-topdown.bmp", BuildBmp(PictureLayout(8, indices, false, palette))});
    out.push_back({"bmp-24bit.bmp", BuildBmp(PictureLayout(24, colours, true))});
    out.push_back({"bmp-32bit.bmp", BuildBmp(PictureLayout(32, colours, false))});
    std::vector<std::vector<uint32_t>> raw16(5, std::vector<uint32_t>(7));
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) raw16[y][x] = (x * 4 + y * 1000) & 0xFFFF;
    }
    out.push_back({"bmp-16bit.bmp", BuildBmp(PictureLayout(16, raw16, true))});
    // The same 16-bit words as in the plain file, now with explicit masks of 5, 6 and 5 bits.
    BmpLayout masked = PictureLayout(16, raw16, true);
    masked.compression = kBiBitfields;
    masked.masks = BitfieldMasks(0xF800, 0x07E0, 0x001F);
    out.push_back({"bmp-16bit-565.bmp", BuildBmp(masked)});

    BmpLayout rle8;
    rle8.width = 9;
    rle8.height = 4;
    rle8.bitCount = 8;
    rle8.compression = kBiRle8;
    rle8.palette = palette;
    // The first row is filled by a run of 5 and 4 literal pixels, 9 in all. After the line end the
    // delta moves 2 right and 1 row on, so the second row gets no data and the third only columns
    // 2 to 4. The last run fills the fourth row.
    rle8.pixels = RleBytes()
                      .Run(5, 1)
                      .Absolute({2, 3, 4, 5})
                      .EndOfLine()
                      .Delta(2, 1)
                      .Run(3, 2)
                      .EndOfLine()
                      .Run(9, 3)
                      .EndOfBitmap()
                      .bytes();
    out.push_back({"bmp-rle8.bmp", BuildBmp(rle8)});
    BmpLayout rle4 = rle8;
    rle4.bitCount = 4;
    rle4.compression = kBiRle4;
    // Keeps the 9 x 4 size and the palette of the RLE8 layout. A 4-bit run alternates the two
    // halves of its byte, so 0x12 for 6 pixels gives 1, 2, 1, 2, 1, 2, and three literals complete
    // the row. The bitmap ends early, with the last row left out.
    rle4.pixels =
        RleBytes(true).Run(6, 0x12).Absolute({1, 2, 3}).EndOfLine().Delta(1, 1).Run(4, 0x45).EndOfBitmap().bytes();
    out.push_back({"bmp-rle4.bmp", BuildBmp(rle4)});
}

// One frame of an animated GIF made with giflib's encoder.
struct GiflibFrame {
    int left, top, width, height;
    int disposal;     // 0 to 3
    int delay;        // hundredths of a second; 0 as stored
    int transparent;  // colour index, or -1 for none
    bool localColours;
    bool interlaced;
};

// A GIF89a with a four-colour global table, a looping application extension
// when `loop`, and a graphic control extension before every frame. giflib
// refuses images outside the screen, so a smaller screen (shrinkTo, square)
// can be patched in afterwards. Empty when giflib fails.
Bytes GiflibGif(int width, int height, const std::vector<GiflibFrame> &frames, bool loop, int shrinkTo = 0) {
    Bytes out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) return {};
    GifColorType global[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    GifColorType local[4] = {{255, 255, 255}, {128, 128, 0}, {0, 128, 128}, {64, 0, 64}};
    ColorMapObject *globalMap = GifMakeMapObject(4, global);
    ColorMapObject *localMap = GifMakeMapObject(4, local);
    // Must come before the screen descriptor, because giflib writes the version signature together
    // with it.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 2, 0, globalMap) == GIF_OK;
    if (ok && loop) {
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // Sub-block id 1, then the loop count as a little-endian 16-bit value; 0 means repeat
        // without end.
        const GifByteType loops[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    // After a failure ok stays false and ends both loops, but the clean-up below still runs.
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        const GiflibFrame &f = frames[i];
        GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&control, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
             EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced,
                              f.localColours ? localMap : nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<size_t>(f.width));
        for (int y = 0; ok && y < f.height; ++y) {
            // The frame number shifts the diagonal pattern, so successive frames differ where they
            // overlap. The remainder stays within the four colours of either table.
            for (int x = 0; x < f.width; ++x) line[x] = static_cast<GifPixelType>((x + y + i) % 4);
            ok = EGifPutLine(gif, line.data(), f.width) == GIF_OK;
        }
        // giflib 5.2 keeps its copy of a local colour table past the frame
        // and never frees it.
        GifFreeMapObject(gif->Image.ColorMap);
        // Cleared so that no later giflib call meets the freed table.
        gif->Image.ColorMap = nullptr;
    }
    // Writes the trailer byte and releases gif, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    // giflib worked on copies of both tables; these two remain ours to free.
    GifFreeMapObject(globalMap);
    GifFreeMapObject(localMap);
    if (!ok || out.size() < 10) return {};
    if (shrinkTo > 0) {
        // Width and height are little-endian words at bytes 6 and 8, behind the 6-byte signature.
        // The high bytes are set to 0, so shrinkTo must be at most 255.
        out[6] = out[8] = static_cast<uint8_t>(shrinkTo);
        out[7] = out[9] = 0;
    }
    return out;
}

}  // namespace

Bytes AnimatedGif(int width, int height, bool loop) {
    const int w = width, h = height;
    // Positions and sizes are fractions that stay inside the screen: at 8 x 6 the last frame
    // starts at 4, 3 and measures 4 x 3. Together the frames cover disposal 0 to 3, a zero delay,
    // transparency, local colours and interlacing.
    return GiflibGif(w, h,
                     {
                         {0, 0, w, h, 0, 10, -1, false, false},
                         {w / 4, h / 4, w / 2, h / 2, 1, 0, 0, false, false},
                         {w / 8, h / 3, w / 2, h / 2, 2, 20, 1, true, false},
                         {0, 0, w * 5 / 8, h, 3, 5, 2, false, true},
                         {0, 0, w, h, 3, 7, -1, true, false},
                         {w / 2, h / 2, w / 2, h / 2, 2, 30, 3, false, false},
                     },
                     loop);
}

Bytes EncodeImage(int32_t kind, int32_t width, int32_t height, const QbxInfo *qbx, const Bytes *raw) {
    // For kind 0 the callers here pass a size of 0 x 0, which gives an empty picture, and the
    // content comes from raw.
    const Bytes pixels = Picture(width, height);
    EncodeSession session(kind);
    session.image(pixels, width, height).container(qbx);
    if (raw != nullptr) session.raw(*raw);
    return session.write() == 1 ? session.bytes() : Bytes();
}

std::vector<NamedImage> SampleImages() {
    std::vector<NamedImage> out;
    AddBmps(out);

    QbxInfo plain;
    // Zeroes every field, so plain asks for no chunks, and full starts from the same state.
    std::memset(&plain, 0, sizeof plain);
    QbxInfo full = plain;
    // rects and extra are only pointed to by full, so they must live as long as it is used. The
    // last rectangle reaches 300, far beyond the 9 x 7 pictures.
    QbxRect rects[3] = {{0, 0, 4, 4}, {2, 2, 9, 7}, {1, 0, 300, 300}};
    // Whole chunks the reader keeps as they are, and a frame delay.
    uint8_t extra[] = {'X', 'T', 'R', 'A', 12, 0, 0, 0, 1, 2, 3, 4, 'A', 'C', 0, 0, 10, 0, 0, 0, 200, 0};
    full.userValue1 = 7;
    full.userValue2 = 9;
    full.nineLeft = 2;
    full.nineTop = 1;
    full.nineRight = 3;
    full.nineBottom = 2;
    std::memcpy(full.key, "pvk1", 4);
    full.uvCount = 3;
    full.uvRects = rects;
    full.extraData = extra;
    // The lengths inside extra count whole chunks: 8 + 4 = 12 for the first and 8 + 2 = 10 for the
    // second, 22 bytes together.
    full.extraLength = sizeof extra;
    // Indexed by kind; entry 0 only fills the place, as the loop starts at 1.
    const char *const kNames[] = {"", "jpeg", "png", "bmp"};
    for (int32_t kind = 1; kind <= 3; ++kind) {
        const std::string name = kNames[kind];
        out.push_back({name + "-9x7." + name, EncodeImage(kind, 9, 7)});
        out.push_back({name + "-1x1." + name, EncodeImage(kind, 1, 1)});
        out.push_back({name + "-in-qbx.qbx", EncodeImage(kind, 9, 7, &plain)});
        const Bytes inner = EncodeImage(kind, 9, 7, &full);
        out.push_back({name + "-in-qbx-chunks.qbx", inner});
        // Kind 0 copies the inner container unchanged into an outer one.
        if (!inner.empty()) out.push_back({name + "-in-qbx-in-qbx.qbx", EncodeImage(0, 0, 0, &plain, &inner)});
    }

    const Bytes animated = AnimatedGif();
    out.push_back({"gif-animated.gif", animated});
    out.push_back({"gif-animated-noloop.gif", AnimatedGif(8, 6, false)});
    out.push_back({"gif-still.gif", GiflibGif(3, 3, {{0, 0, 3, 3, 0, 0, -1, false, false}}, false)});
    // The second frame ends at 6 + 5 = 11. It fits the 16 x 16 screen giflib checks, but reaches
    // past the 8 x 8 one patched in afterwards.
    out.push_back(
        {"gif-outside-screen.gif",
         GiflibGif(16, 16, {{0, 0, 4, 4, 1, 10, -1, false, false}, {6, 6, 5, 5, 2, 10, 0, false, false}}, true, 8)});
    if (!animated.empty()) out.push_back({"gif-in-qbx.qbx", EncodeImage(0, 0, 0, &full, &animated)});

    // Keeps the order and passes on only images with bytes, so callers need not test for empty
    // ones.
    std::vector<NamedImage> made;
    for (NamedImage &image : out) {
        if (!image.bytes.empty()) made.push_back(std::move(image));
    }
    return made;
}

}  // namespace pvtest
