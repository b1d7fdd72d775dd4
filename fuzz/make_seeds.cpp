// Writes seed inputs for the fuzz targets into a folder, made in code: the
// sample images of tests/support (builders, the library's own writers, nested
// containers, GIFs with every disposal method) and encoder requests for every
// kind.
// Usage: pvfuzz_seeds OUT-FOLDER
// Writes OUT/decode, OUT/anim and OUT/encode.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sample_images.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Save(const fs::path &folder, const std::string &name, const Bytes &bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- encoder requests, in the byte layout that encode_fuzzer.cpp reads --------

void WriteEncodeRequests(const fs::path &encode) {
    for (uint8_t kind = 0; kind < 4; ++kind) {
        for (uint8_t wrapped = 0; wrapped < 2; ++wrapped) {
            Bytes request = {kind, 9, 7, 9 /* tight pitch */, static_cast<uint8_t>(wrapped ? 0x10 : 0), 16};
            for (int i = 0; i < 64; ++i) request.push_back(static_cast<uint8_t>(i * 37));
            request.push_back(12);  // raw bytes
            for (int i = 0; i < 12; ++i) request.push_back(static_cast<uint8_t>("GIF89a\x02\0\x02\0\0\0"[i]));
            if (wrapped) {
                const uint8_t qbx[] = {1,  0, 2, 0, 0x0F, 3, 0, 4, 5, 6, 'k', 'e', 'y', '!', 2,   1,
                                       2,  3, 0, 4, 0,    5, 6, 7, 0, 8, 0,   16,  'T', 'A', 'G', 'S',
                                       16, 0, 0, 0, 1,    2, 3, 4, 5, 6, 7,   8,   100, 0};
                request.insert(request.end(), qbx, qbx + sizeof qbx);
            }
            request.push_back(0);  // no write faults
            Save(encode, "encode-kind" + std::to_string(kind) + (wrapped ? "-qbx" : ""), request);
        }
    }
}

// --- control tails, in the order the targets read them -------------------------

// `image` followed by control bytes. The targets read their controls from the
// input's last byte backwards, so `controls` is given in reading order.
Bytes WithControls(Bytes image, const Bytes &controls) {
    image.insert(image.end(), controls.rbegin(), controls.rend());
    return image;
}

// Decoding: no faults, then a host change (marker, what, 16-bit amount), no
// stream change, one request.
struct HostTail {
    const char *name;
    uint8_t what;  // 1 width, 2 height, 4 pitch; 8 absolute; 16 x n before request n
    int16_t amount;
};
constexpr HostTail kHostTails[] = {
    {"height-1", 2 | 8, 1}, {"width-less", 1, -1},           {"height-more", 2, 1},
    {"pitch-0", 4 | 8, 0},  {"pitch-negative", 4 | 8, -400}, {"height-1-second-request", 2 | 8 | 16, 1},
};

Bytes HostChangeTail(const HostTail &tail) {
    const auto amount = static_cast<uint16_t>(tail.amount);
    return {0, 'H', tail.what, static_cast<uint8_t>(amount), static_cast<uint8_t>(amount >> 8), 0, 1, 0};
}

// A stream change: marker, plan (trigger in bits 0-2, mode in bits 3-4,
// restore in bit 7), 16-bit offset, length, eight values.
Bytes StreamChange(uint8_t plan, uint16_t offset, uint8_t length, const Bytes &values) {
    Bytes out = {'C', plan, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), length};
    for (size_t i = 0; i < 8; ++i) out.push_back(i < values.size() ? values[i] : 0);
    return out;
}

constexpr uint8_t kModeOverwrite = 0 << 3;
constexpr uint8_t kModeHeaderWord = 2 << 3;
constexpr uint8_t kRestore = 0x80;

// A GIF's logical screen height (bytes 8 and 9) set to 1 at the load's
// reopen, and put back at the next seek from the start: the load reads one
// screen and the reopen another.
Bytes ScreenChangedAtReopen() { return StreamChange(kRestore | kModeHeaderWord | 2, 8, 0, {1, 0}); }
// Eight bytes in the middle overwritten once the load or header read is done.
Bytes RewrittenAfterLoad(size_t size) {
    return StreamChange(kModeOverwrite, static_cast<uint16_t>(size / 2), 7, {0xFF, 0, 0x2C, 1, 0, 0, 0, 0x3B});
}

// Decoding with options: the marker and what (scale 1, 2, 4, 8 in bits 0-1,
// the accurate DCT in bit 2, asked before the header read too in bit 4, the
// host leaving the reported size in bit 5, asked again before the second
// request in bit 6), then no faults, no host change, no stream change, two
// requests (frame 0, then 0 again).
struct OptionsTail {
    const char *name;
    uint8_t what;
};
constexpr OptionsTail kOptionsTails[] = {
    {"half", 1},
    {"eighth-accurate", 3 | 4},
    {"accurate-asked-early-and-again", 4 | 16 | 64},
    {"quarter-careless", 2 | 32},
};

Bytes OptionsTailFor(const OptionsTail &tail) { return {'O', tail.what, 0, 0, 0, 1, 0}; }

void WriteControlledSeeds(const fs::path &decode, const fs::path &anim, const pvtest::NamedImage &image, bool isGif) {
    for (const HostTail &tail : kHostTails) {
        Save(decode, "host-" + std::string(tail.name) + "-" + image.name,
             WithControls(image.bytes, HostChangeTail(tail)));
    }
    for (const OptionsTail &tail : kOptionsTails) {
        Save(decode, "options-" + std::string(tail.name) + "-" + image.name,
             WithControls(image.bytes, OptionsTailFor(tail)));
    }
    // Decoding: no faults, no host change, the stream change, two requests (frame 0, then 1).
    const auto decodeTail = [](const Bytes &change) {
        Bytes tail = {0, 0};
        tail.insert(tail.end(), change.begin(), change.end());
        tail.insert(tail.end(), {1, 1});
        return tail;
    };
    Save(decode, "rewritten-" + image.name,
         WithControls(image.bytes, decodeTail(RewrittenAfterLoad(image.bytes.size()))));
    if (!isGif) return;
    Save(decode, "reopened-" + image.name, WithControls(image.bytes, decodeTail(ScreenChangedAtReopen())));
    // Animation: no faults, the stream change, looping, then frame 1, frame 0
    // and a size check.
    const auto animTail = [](const Bytes &change) {
        Bytes tail = {0};
        tail.insert(tail.end(), change.begin(), change.end());
        tail.insert(tail.end(), {1, 3, 1, 3, 0, 6});
        return tail;
    };
    Save(anim, "reopened-" + image.name, WithControls(image.bytes, animTail(ScreenChangedAtReopen())));
    Save(anim, "rewritten-" + image.name, WithControls(image.bytes, animTail(RewrittenAfterLoad(image.bytes.size()))));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path decode = root / "decode";
    const fs::path anim = root / "anim";
    fs::create_directories(decode);
    fs::create_directories(anim);

    for (const pvtest::NamedImage &image : pvtest::SampleImages()) {
        Save(decode, image.name, image.bytes);
        const bool isGif = image.name.rfind("gif-", 0) == 0 && image.name.size() > 4 &&
                           image.name.compare(image.name.size() - 4, 4, ".gif") == 0;
        if (isGif) Save(anim, image.name, image.bytes);
        WriteControlledSeeds(decode, anim, image, isGif);
    }
    WriteEncodeRequests(root / "encode");
    std::printf("seeds written to %s\n", root.string().c_str());
    return 0;
}
