// `pvimage info FILE...`: what the library reports about each file.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "file_stream.h"

namespace pvtool {

std::string SniffFormat(const std::string &path) {
    unsigned char probe[8] = {};
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "unknown";
    const size_t got = std::fread(probe, 1, sizeof probe, file);
    std::fclose(file);
    if (got < sizeof probe) return "unknown";
    if (std::memcmp(probe, "QBX\0", 4) == 0) return "QBX";
    if (std::memcmp(probe, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (std::memcmp(probe, "\xFF\xD8\xFF", 3) == 0) return "JPEG";
    if (std::memcmp(probe, "BM", 2) == 0) return "BMP";
    if (std::memcmp(probe, "GIF", 3) == 0) return "GIF";
    return "unknown";
}

namespace {

bool PrintInfo(const std::string &path) {
    FileStream file(path, "rb");
    if (!file.ok()) {
        std::fprintf(stderr, "cannot read %s: cannot open the file\n", path.c_str());
        return false;
    }
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = file.stream();
    const bool ok = pvReadImageInfo(&context) == 1;
    if (!ok) {
        std::fprintf(stderr, "cannot read %s: not an image this library recognises\n", path.c_str());
    } else {
        std::printf("%s\n", path.c_str());
        std::printf("  format:     %s\n", SniffFormat(path).c_str());
        std::printf("  width:      %d\n", context.width);
        std::printf("  height:     %d\n", context.height);
        std::printf("  hasAlpha:   %d\n", context.hasAlpha);
        std::printf("  frames:     %d\n", context.frameCount);
        if (context.frameCount > 0) {
            std::printf("  length:     %u\n", context.animLength);
            std::printf("  key times: ");
            for (int32_t i = 0; i < context.frameCount && context.keyFrameTimes != nullptr; ++i) {
                std::printf(" %u", context.keyFrameTimes[i]);
            }
            std::printf("\n");
        }
    }
    pvDestroyDecoder(&context);
    return ok;
}

}  // namespace

int RunInfo(const Args &args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: pvimage info FILE...\n");
        return 2;
    }
    bool allOk = true;
    for (const std::string &path : args) allOk = PrintInfo(path) && allOk;
    return allOk ? 0 : 1;
}

}  // namespace pvtool
