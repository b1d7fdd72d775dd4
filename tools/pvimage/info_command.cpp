// `pvimage info FILE...`: what the library reports about each file, as text
// or as JSON.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "errors.h"
#include "image_source.h"
#include "report.h"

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

// A chunk tag for people: its letters, trailing zero bytes dropped.
std::string TagText(const uint8_t *tag) {
    std::string text;
    int length = 4;
    while (length > 0 && tag[length - 1] == 0) --length;
    for (int i = 0; i < length; ++i) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", tag[i]);
        text += (tag[i] >= 0x20 && tag[i] < 0x7F) ? std::string(1, static_cast<char>(tag[i])) : escaped;
    }
    return text;
}

Report ContainerReport(const QbxInfo &info) {
    Report out = Report::Object();
    out.set("userValue1", info.userValue1);
    out.set("userValue2", info.userValue2);
    Report &nine = out.set("nineGrid", Report::List());
    for (int32_t margin : {info.nineLeft, info.nineTop, info.nineRight, info.nineBottom}) nine.add(margin);
    char key[9];
    std::snprintf(key, sizeof key, "%02X%02X%02X%02X", info.key[0], info.key[1], info.key[2], info.key[3]);
    out.set("key", std::string(key));
    Report &rects = out.set("rectangles", Report::List());
    for (uint16_t i = 0; i < info.uvCount && info.uvRects != nullptr; ++i) {
        const QbxRect &r = info.uvRects[i];
        Report &rect = rects.add(Report::List());
        for (int32_t edge : {r.left, r.top, r.right, r.bottom}) rect.add(edge);
    }
    out.set("frameDelay", info.frameDelay);
    // The chunks the library kept unread: tag, whole length, body.
    Report &chunks = out.set("chunks", Report::List());
    for (int32_t p = 0; info.extraData != nullptr && p + 8 <= info.extraLength;) {
        const uint8_t *chunk = info.extraData + p;
        const uint32_t length = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
        if (length < 8 || length > static_cast<uint32_t>(info.extraLength - p)) break;
        Report &entry = chunks.add(Report::Object());
        entry.set("tag", TagText(chunk));
        entry.set("bytes", length);
        p += static_cast<int32_t>(length);
    }
    return out;
}

void AddInfo(Report &out, const ImageSource &source) {
    const DecodeContext &info = source.context();
    out.set("format", SniffFormat(source.path()));
    out.set("width", info.width);
    out.set("height", info.height);
    out.set("hasAlpha", info.hasAlpha);
    out.set("frames", info.frameCount);
    if (info.frameCount > 0) {
        out.set("length", info.animLength);
        Report &times = out.set("keyFrameTimes", Report::List());
        for (int32_t i = 0; i < info.frameCount; ++i) times.add(source.startTime(i));
    }
    if (info.qbxInfo != nullptr) out.set("container", ContainerReport(*info.qbxInfo));
}

int RunInfo(const Args &args) {
    const Options options(args, {{"--json", false}});
    if (options.positional().empty()) throw UsageError("no FILE given");
    const bool json = options.has("--json");
    Report files = Report::List();
    bool allOk = true;
    for (const std::string &path : options.positional()) {
        Report &file = files.add(Report::Object());
        if (json) file.set("file", path);
        try {
            const ImageSource source(path);
            AddInfo(file, source);
            if (!json) std::printf("%s\n%s", path.c_str(), file.text(2).c_str());
        } catch (const ToolError &error) {
            std::fprintf(stderr, "%s\n", error.what());
            if (json) file.set("error", std::string(error.what()));
            allOk = false;
        }
    }
    if (json) std::printf("%s\n", files.json().c_str());
    return allOk ? 0 : 1;
}

}  // namespace

const Command kInfoCommand = {"info", "print what the library reports about each image",
                              "usage: pvimage info [--json] FILE...\n"
                              "Prints each file's format, width, height, hasAlpha, frame count, animation\n"
                              "length and key frame times (hundredths of a second for GIF), and a\n"
                              "container's metadata: user values, nine-grid margins, key bytes,\n"
                              "rectangles, frame delay and the tags and sizes of its opaque chunks.\n"
                              "  --json   one JSON array with an object per file\n",
                              RunInfo};

}  // namespace pvtool
