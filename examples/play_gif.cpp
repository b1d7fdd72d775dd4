// Plays an animated GIF by time through the animation functions: asks the
// library for the frame due at each tick and reports when the picture
// changes. Usage: play_gif IN.gif [SECONDS [TICK_MS]]
#include <pvimage.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The ImageStream over a FILE*. The animation rereads the file on demand,
// so the stream must stay open until pvReleaseAnim.
struct File {
    std::FILE *file;
    ImageStream stream{Read, nullptr, Tell, Seek, nullptr, this};

    static int32_t Read(void *user, void *buffer, int32_t count) {
        return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<File *>(user)->file));
    }
    static uint32_t Tell(void *user) { return static_cast<uint32_t>(std::ftell(static_cast<File *>(user)->file)); }
    static int32_t Seek(void *user, int32_t offset, int32_t origin) {
        return std::fseek(static_cast<File *>(user)->file, offset, origin == 0 ? SEEK_SET : SEEK_CUR);
    }
};

// A small fingerprint of a frame, so that the output shows when it changes.
uint32_t Checksum(const std::vector<uint8_t> &pixels) {
    uint32_t sum = 2166136261u;
    for (uint8_t byte : pixels) sum = (sum ^ byte) * 16777619u;
    return sum;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s IN.gif [SECONDS [TICK_MS]]\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> handle(std::fopen(argv[1], "rb"), std::fclose);
    if (!handle) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    File file{handle.get()};
    const std::unique_ptr<PvAnimation, bool (*)(PvAnimation *)> anim(pvCreateAnim(&file.stream, true), pvReleaseAnim);
    int32_t width = 0, height = 0;
    if (!anim || !pvGetAnimSize(anim.get(), &width, &height)) {
        std::fprintf(stderr, "cannot read %s: not a GIF the library plays\n", argv[1]);
        return 1;
    }
    // The screen is what the file claims: none larger than this is drawn, so no
    // buffer is sized from a claim of gigabytes.
    if (width < 1 || height < 1 || width > PV_MAX_GIF_SCREEN || height > PV_MAX_GIF_SCREEN) {
        std::fprintf(stderr, "cannot play %s: its %d x %d screen is not drawn\n", argv[1], width, height);
        return 1;
    }
    const uint32_t length = pvGetAnimLength(anim.get());  // hundredths of a second
    const int32_t frames = pvGetAnimFrameCount(anim.get());
    std::printf("%s: %d x %d, %d frames, %u.%02u s per pass\n", argv[1], width, height, frames, length / 100,
                length % 100);

    // Animation buffers cover the whole screen with a pitch of exactly 4 x width,
    // and stay valid for the life of the animation.
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0 * length / 100.0;
    const uint32_t tick = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 10;  // milliseconds
    int32_t shown = -1;
    for (uint32_t ms = 0; ms <= seconds * 1000; ms += tick > 0 ? tick : 10) {
        if (!pvUpdateAnim(anim.get(), ms / 10, buffer.data(), 4 * width)) {
            std::fprintf(stderr, "cannot read %s: frame due at %u ms failed\n", argv[1], ms);
            return 1;
        }
        const int32_t frame = GetAnimCurrFrame(anim.get());
        if (frame != shown) {
            std::printf("%6.2f s  frame %d  %08x\n", ms / 1000.0, frame, Checksum(buffer));
            shown = frame;
        }
    }
    return 0;
}
