#include "qbx/qbx_writer.h"

#include <cstring>

#include "core/stream_io.h"
#include "qbx/qbx_format.h"

namespace Pavo::Image {
namespace {

using namespace Qbx;

bool HasNine(const QbxInfo &info) {
    return info.nineLeft != 0 || info.nineTop != 0 || info.nineRight != 0 || info.nineBottom != 0;
}

bool HasKey(const QbxInfo &info) {
    return info.key[0] != 0 || info.key[1] != 0 || info.key[2] != 0 || info.key[3] != 0;
}

bool HasUv(const QbxInfo &info) { return info.uvCount > 0 && info.uvRects != nullptr; }

bool HasExtra(const QbxInfo &info) { return info.extraData != nullptr && info.extraLength > 0; }

// The bytes the chunks will take between the header and the image.
uint64_t BlockSize(const QbxInfo &info) {
    uint64_t size = 0;
    if (HasNine(info)) size += kNineChunkSize;
    if (HasKey(info)) size += kKeyChunkSize;
    if (HasUv(info)) size += kUvHeadSize + uint64_t{kUvRectSize} * info.uvCount;
    if (HasExtra(info)) size += static_cast<uint64_t>(info.extraLength);
    return size;
}

bool WriteHeader(StreamIO &stream, const QbxInfo &info, uint32_t dataOffset) {
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    Store16(header + kUserValue1Offset, info.userValue1);
    Store16(header + kUserValue2Offset, info.userValue2);
    Store32(header + kDataOffsetOffset, dataOffset);
    return stream.writeAll(header, kHeaderSize);
}

void StartChunk(uint8_t *chunk, const uint8_t (&tag)[4], uint32_t length) {
    std::memcpy(chunk, tag, 4);
    Store32(chunk + 4, length);
}

// Margins and edges are held as 32-bit values and stored as their low 16 bits.
bool WriteNine(StreamIO &stream, const QbxInfo &info) {
    uint8_t chunk[kNineChunkSize];
    StartChunk(chunk, kTagNine, kNineChunkSize);
    Store16(chunk + 8, static_cast<uint32_t>(info.nineLeft));
    Store16(chunk + 10, static_cast<uint32_t>(info.nineTop));
    Store16(chunk + 12, static_cast<uint32_t>(info.nineRight));
    Store16(chunk + 14, static_cast<uint32_t>(info.nineBottom));
    return stream.writeAll(chunk, sizeof chunk);
}

bool WriteKey(StreamIO &stream, const QbxInfo &info) {
    uint8_t chunk[kKeyChunkSize];
    StartChunk(chunk, kTagKey, kKeyChunkSize);
    std::memcpy(chunk + 8, info.key, sizeof info.key);
    return stream.writeAll(chunk, sizeof chunk);
}

// The head and every rectangle are written one by one.
bool WriteUv(StreamIO &stream, const QbxInfo &info) {
    uint8_t head[kUvHeadSize] = {};
    StartChunk(head, kTagUv, kUvHeadSize + kUvRectSize * info.uvCount);
    Store16(head + 8, info.uvCount);
    if (!stream.writeAll(head, sizeof head)) return false;
    for (uint32_t i = 0; i < info.uvCount; ++i) {
        const QbxRect &r = info.uvRects[i];
        uint8_t rect[kUvRectSize];
        Store16(rect, static_cast<uint32_t>(r.left));
        Store16(rect + 2, static_cast<uint32_t>(r.top));
        Store16(rect + 4, static_cast<uint32_t>(r.right));
        Store16(rect + 6, static_cast<uint32_t>(r.bottom));
        if (!stream.writeAll(rect, sizeof rect)) return false;
    }
    return true;
}

}  // namespace

bool WriteQbxHeader(EncodeContext &context) {
    if (context.qbxInfo == nullptr) return false;
    const QbxInfo &info = *context.qbxInfo;
    // A block the reader would refuse is never written: the host must not be
    // told that a file was written which can never be read back.
    if (BlockSize(info) > kMaxBlockSize) return false;

    StreamIO stream(*context.stream);
    // The container may begin anywhere in the host's stream. The header is
    // patched where it began and dataOffset counts from there, so the file
    // reads back when it is presented from its first byte.
    // Each write must store all its bytes; the first that does not ends the
    // container there.
    const uint32_t start = stream.tell();
    if (!WriteHeader(stream, info, 0)) return false;
    if (HasNine(info) && !WriteNine(stream, info)) return false;
    if (HasKey(info) && !WriteKey(stream, info)) return false;
    if (HasUv(info) && !WriteUv(stream, info)) return false;
    // The host supplies whole chunks here; they are written as they are.
    if (HasExtra(info) && !stream.writeAll(info.extraData, static_cast<uint32_t>(info.extraLength))) return false;

    const uint32_t imageStart = stream.tell();
    stream.seekTo(start);
    const bool patched = WriteHeader(stream, info, imageStart - start);
    stream.seekTo(imageStart);
    return patched;
}

}  // namespace Pavo::Image
