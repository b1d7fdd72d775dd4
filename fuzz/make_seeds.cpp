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
        if (image.name.rfind("gif-", 0) == 0 && image.name.size() > 4 &&
            image.name.compare(image.name.size() - 4, 4, ".gif") == 0) {
            Save(anim, image.name, image.bytes);
        }
    }
    WriteEncodeRequests(root / "encode");
    std::printf("seeds written to %s\n", root.string().c_str());
    return 0;
}
