// The real GIFs of the shared corpus: every file loads or fails cleanly,
// every frame composes (forward, backward and by time) under the sanitizers,
// and a few renderings match the expected pictures that came with the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/decode.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"

namespace {

namespace fs = std::filesystem;
using pvtest::DecodeSession;
using pvtest::MemoryStream;

fs::path GifCorpus() {
    const fs::path corpus = pvtest::CorpusDir();
    return corpus.empty() ? fs::path() : corpus / "gif";
}

// Frame `frame` of the file, after every frame before it, as a player steps
// through them; empty when any request fails.
std::vector<uint8_t> DecodeFrame(const fs::path &file, int32_t frame, int32_t *width, int32_t *height) {
    DecodeSession session(pvtest::ReadFile(file));
    if (!session.info() || !session.sizeInLimits()) return {};
    *width = session.context().width;
    *height = session.context().height;
    session.allocate();
    for (int32_t f = 0; f <= frame; ++f) {
        if (!session.frame(f)) return {};
    }
    return session.takePacked();
}

TEST(GifCorpus, EveryFileLoadsOrFailsCleanlyAndEveryFrameComposes) {
    const fs::path folder = GifCorpus();
    if (folder.empty()) GTEST_SKIP() << "no shared corpus";
    const auto files = pvtest::FilesBelow(folder, {".gif"});
    ASSERT_FALSE(files.empty());
    size_t loaded = 0;
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = pvtest::ReadFile(file);

        // Through the decoder functions, every frame in order.
        {
            DecodeSession session(bytes);
            const DecodeContext &context = session.context();
            if (session.info()) {
                ++loaded;
                EXPECT_GE(context.frameCount, 0);
                EXPECT_EQ(context.hasAlpha, 0);
                for (int32_t i = 1; i < context.frameCount; ++i) {
                    EXPECT_LE(context.keyFrameTimes[i - 1], context.keyFrameTimes[i]);
                }
                if (context.width >= 1 && context.height >= 1 && context.width <= 4096 && context.height <= 4096) {
                    session.allocate();
                    for (int32_t f = 0; f < context.frameCount && context.state == 1; ++f) session.frame(f);
                }
            }
        }

        // Through the animation functions: by time over two passes, then
        // backwards frame by frame (every step a rewind).
        MemoryStream animSource(bytes);
        PvAnimation *anim = pvCreateAnim(animSource.stream(), true);
        if (anim == nullptr) continue;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(pvGetAnimSize(anim, &width, &height));
        if (width >= 1 && height >= 1 && width <= 4096 && height <= 4096) {
            std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
            const uint32_t length = pvGetAnimLength(anim);
            const uint32_t step = std::max<uint32_t>(1, length / 40);
            for (uint32_t t = 0; t <= 2 * length; t += step) pvUpdateAnim(anim, t, buffer.data(), width * 4);
            const int32_t frames = std::min(pvGetAnimFrameCount(anim), 12);
            for (int32_t f = frames - 1; f >= 0; --f) SetAnimCurrFrame(anim, f, buffer.data(), width * 4);
        }
        EXPECT_TRUE(pvReleaseAnim(anim));
    }
    EXPECT_GT(loaded, files.size() / 2);
}

// Pictures that giflib's own tests dumped as raw RGB of the screen.
TEST(GifCorpus, StillPicturesMatchGiflibsRgbDumps) {
    const fs::path folder = GifCorpus();
    if (folder.empty()) GTEST_SKIP() << "no shared corpus";
    for (const char *name : {"gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced"}) {
        SCOPED_TRACE(name);
        const fs::path gif = folder / "giflib" / "pic" / (std::string(name) + ".gif");
        const fs::path dump = folder / "giflib" / "tests" / (std::string(name) + ".rgb");
        if (!fs::exists(gif) || !fs::exists(dump)) continue;
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<uint8_t> pixels = DecodeFrame(gif, 0, &width, &height);
        const std::vector<uint8_t> rgb = pvtest::ReadFile(dump);
        ASSERT_EQ(pixels.size() / 4 * 3, rgb.size());
        for (size_t i = 0; i < rgb.size() / 3; ++i) {
            const uint8_t ours[] = {pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4], pixels[i * 4 + 3]};
            const uint8_t theirs[] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255};
            ASSERT_EQ(std::memcmp(ours, theirs, 4), 0) << "pixel " << i;
        }
    }
}

// Expected renderings of composed frames. Fully transparent pixels may carry
// any colour in a reference, so only pixels that either side shows opaque
// are compared.
TEST(GifCorpus, ComposedFramesMatchTheReferenceRenderings) {
    const fs::path folder = GifCorpus();
    if (folder.empty()) GTEST_SKIP() << "no shared corpus";
    struct Case {
        const char *gif;
        int32_t frame;
        const char *reference;
    };
    const Case cases[] = {
        {"dispose_none_load_end.gif", 1, "dispose_none_load_end_second.png"},
        {"different_transparency.gif", 1, "different_transparency_merged.png"},
        // Restore to previous on the first frame: the second is drawn on an
        // empty canvas.
        {"dispose_prev_first_frame.gif", 1, "dispose_prev_first_frame_seeked.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gif);
        const fs::path gif = folder / "pillow" / c.gif;
        const fs::path reference = folder / "pillow" / "reference" / c.reference;
        if (!fs::exists(gif) || !fs::exists(reference)) continue;
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<uint8_t> pixels = DecodeFrame(gif, c.frame, &width, &height);
        const auto decodedReference = pvtest::PngReferenceDecode(pvtest::ReadFile(reference));
        ASSERT_TRUE(decodedReference.has_value());
        ASSERT_EQ(decodedReference->width, static_cast<uint32_t>(width));
        ASSERT_EQ(decodedReference->height, static_cast<uint32_t>(height));
        const std::vector<uint8_t> &expected = decodedReference->bgra;
        ASSERT_EQ(pixels.size(), expected.size());
        size_t compared = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i + 3] == 0 && expected[i + 3] == 0) continue;
            ++compared;
            ASSERT_EQ(std::memcmp(&pixels[i], &expected[i], 4), 0) << "pixel " << i / 4;
        }
        EXPECT_GT(compared, 0u);
    }
}

}  // namespace
