// Several threads decoding, encoding and playing different images at once.
// The library keeps no shared mutable state, so every thread must get exactly
// what a lone thread gets; scripts/test-tsan.sh runs these tests under
// ThreadSanitizer, which reports any data race between them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/decode.h"
#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/sample_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Thread t starts at item t and moves on by one each round, so neighbours meet on the same input:
// thread 0 in round 1 and thread 1 in round 0 both take item 1.
constexpr int kThreads = 6;
constexpr int kRounds = 12;

// The pattern depends only on the size and the seed, so repeated calls give identical pixels.
// Values wrap at 256: with seed 7, byte 10 is 70 + 2 = 72 and byte 40 is 280 + 8 = 288, stored as
// 32. Alpha bytes follow the same pattern.
Bytes Picture(int32_t width, int32_t height, uint8_t seed) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * seed + i / 5);
    return pixels;
}

Bytes Encode(int32_t kind, int32_t width, int32_t height, uint8_t seed, bool wrapped) {
    const Bytes pixels = Picture(width, height, seed);
    QbxInfo qbx;
    // Clearing the whole record leaves each field not set below at zero or null. Seed 7 then gives
    // nineLeft the value 2.
    std::memset(&qbx, 0, sizeof qbx);
    qbx.nineLeft = seed % 5;
    const pvtest::Encoded out = pvtest::Encode(kind, pixels, width, height, wrapped ? &qbx : nullptr);
    // A failed encode turns into an empty vector, so callers compare nothing but bytes.
    return out.result == 1 ? out.bytes : Bytes();
}

// Different images for the threads to work on: the project's own, and one
// real file of each format when the corpus is there.
std::vector<Bytes> Images() {
    std::vector<Bytes> images;
    for (pvtest::NamedImage &image : pvtest::SampleImages()) images.push_back(std::move(image.bytes));
    const auto dir = pvtest::CorpusDir();
    if (!dir.empty()) {
        for (const char *file :
             {"bmp/bmpsuite/g/pal8rle.bmp", "bmp/bmpsuite/g/rgb32bf.bmp", "png/pngsuite/basi6a08.png",
              "png/pngsuite/basn3p04.png", "jpeg/libjpeg-turbo/testorig.jpg", "jpeg/libjpeg-turbo/testimgint.jpg",
              "gif/pillow/dispose_bgnd.gif", "gif/giflib/pic/treescap-interlaced.gif"}) {
            Bytes bytes = pvtest::ReadFile(dir / file);
            // Files that yield no bytes are left out, so a partial corpus just shortens the list.
            if (!bytes.empty()) images.push_back(std::move(bytes));
        }
    }
    return images;
}

TEST(Threads, DecodingDifferentImagesAtOnceGivesWhatOneThreadGets) {
    const std::vector<Bytes> images = Images();
    if (images.empty()) GTEST_SKIP() << "no images to decode";
    // The reference results are complete before the first thread starts; alone[i] belongs to
    // images[i], and the workers only read both.
    std::vector<pvtest::Decoded> alone;
    for (const Bytes &image : images) alone.push_back(pvtest::DecodeBytes(image));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs. The other locals
        // are captured by reference, which holds only because the threads are joined before this
        // scope ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t which = static_cast<size_t>(t + round) % images.size();
                const pvtest::Decoded got = pvtest::DecodeBytes(images[which]);
                const pvtest::Decoded &want = alone[which];
                if (got.infoOk != want.infoOk || got.frameOk != want.frameOk || got.width != want.width ||
                    got.height != want.height || got.pixels != want.pixels) {
                    // Workers just count differences; the expectation itself is checked on the
                    // main thread after the joins.
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Threads, EncodingOnSeveralThreadsAtOnceGivesWhatOneThreadGets) {
    struct Job {
        int32_t kind;
        bool wrapped;
        Bytes alone;
    };
    std::vector<Job> jobs;
    for (int32_t kind = 0; kind <= 3; ++kind) {
        // Four kinds, each bare and wrapped, make eight jobs, and each one stores its
        // single-threaded bytes.
        for (bool wrapped : {false, true}) jobs.push_back({kind, wrapped, Encode(kind, 23, 19, 7, wrapped)});
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // With eight jobs the six threads start at 0, 3, 6, 1, 4 and 7, so they begin on
                // different kinds or wrappings. Twelve rounds take each thread through all eight.
                const Job &job = jobs[static_cast<size_t>(t * 3 + round) % jobs.size()];
                if (Encode(job.kind, 23, 19, 7, job.wrapped) != job.alone) ++mismatches;
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Plays `gif` through a fixed series of times and frame requests and returns
// a digest of every buffer shown (empty when it does not load).
std::vector<uint32_t> Play(const Bytes &gif) {
    std::vector<uint32_t> digests;
    // The animation reads from this stream, so it is declared first and the animation is released
    // before each return that follows its creation.
    pvtest::MemoryStream source(gif);
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    if (anim == nullptr) return digests;
    int32_t width = 0, height = 0;
    pvGetAnimSize(anim, &width, &height);
    // The product is taken in 64 bits so that large dimensions cannot overflow. The limit is
    // 4194304 pixels: 2048 x 2048 is still played, anything larger returns no digests.
    if (static_cast<int64_t>(width) * height > (1 << 22)) {
        pvReleaseAnim(anim);
        return digests;
    }
    // One buffer serves all steps, so a digest also covers pixels left from earlier steps.
    Bytes buffer(static_cast<size_t>(width) * height * 4);
    const uint32_t length = pvGetAnimLength(anim);
    for (uint32_t step = 0; step < 40; ++step) {
        // Forward in ticks, with a jump back now and then.
        const uint32_t time = step % 9 == 8 ? step : step * 7 + length / 3;
        // Every fifth step asks for a frame by number instead of by time: step 4 takes frame 1,
        // step 9 frame 0 and step 14 frame 2.
        const bool shown = step % 5 == 4
                               ? SetAnimCurrFrame(anim, static_cast<int32_t>(step % 3), buffer.data(), width * 4)
                               : pvUpdateAnim(anim, time, buffer.data(), width * 4);
        // This is the 32-bit FNV-1a hash. A step that shows nothing starts from 0 instead of the
        // usual basis, so the return value influences the digest as well as the pixels.
        uint32_t digest = shown ? 2166136261u : 0;
        for (uint8_t byte : buffer) digest = (digest ^ byte) * 16777619u;
        digests.push_back(digest);
    }
    pvReleaseAnim(anim);
    return digests;
}

TEST(Threads, PlayingDifferentAnimationsAtOnceGivesWhatOneThreadGets) {
    // The generated animations keep the test meaningful without a corpus; corpus files then fill
    // the list up to ten.
    std::vector<Bytes> gifs = {pvtest::AnimatedGif(8, 6, true), pvtest::AnimatedGif(31, 17, true),
                               pvtest::AnimatedGif(40, 40, false)};
    const auto dir = pvtest::CorpusDir();
    if (!dir.empty()) {
        for (const auto &file : pvtest::FilesBelow(dir / "gif" / "pillow", {".gif"})) {
            if (gifs.size() >= 10) break;
            gifs.push_back(pvtest::ReadFile(file));
        }
    }
    std::vector<std::vector<uint32_t>> alone;
    for (const Bytes &gif : gifs) alone.push_back(Play(gif));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                const size_t which = static_cast<size_t>(t + round) % gifs.size();
                if (Play(gifs[which]) != alone[which]) ++mismatches;
                // And the same file through the still decoder, frame 1.
                (void)pvtest::DecodeBytes(gifs[which], 1);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
