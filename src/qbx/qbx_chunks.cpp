#include "qbx/qbx_chunks.h"

#include <cstdlib>
#include <cstring>

#include "qbx/qbx_format.h"

namespace Pavo::Image {
namespace {

using namespace Qbx;

bool TagIs(const uint8_t *chunk, const uint8_t (&tag)[4]) { return std::memcmp(chunk, tag, 4) == 0; }

void ReadNine(const uint8_t *chunk, QbxInfo &info) {
    info.nineLeft = Load16(chunk + 8);
    info.nineTop = Load16(chunk + 10);
    info.nineRight = Load16(chunk + 12);
    info.nineBottom = Load16(chunk + 14);
}

// A later list replaces an earlier one.
bool ReadUv(const uint8_t *chunk, uint16_t count, QbxInfo &info) {
    auto *rects = static_cast<QbxRect *>(std::calloc(count, sizeof(QbxRect)));
    if (rects == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *edge = chunk + kUvHeadSize + size_t{kUvRectSize} * i;
        rects[i] = {Load16(edge), Load16(edge + 2), Load16(edge + 4), Load16(edge + 6)};
    }
    std::free(info.uvRects);
    info.uvRects = rects;
    info.uvCount = count;
    return true;
}

// Uninterpreted chunks are kept whole, header included, behind the earlier ones.
bool AppendExtra(const uint8_t *chunk, uint32_t length, QbxInfo &info) {
    const size_t kept = info.extraData != nullptr ? static_cast<size_t>(info.extraLength) : 0;
    auto *grown = static_cast<uint8_t *>(std::realloc(info.extraData, kept + length));
    if (grown == nullptr) return false;
    std::memcpy(grown + kept, chunk, length);
    info.extraData = grown;
    // The block holds at most kMaxBlockSize bytes, so the sum fits.
    info.extraLength = static_cast<int32_t>(kept + length);
    return true;
}

}  // namespace

bool ReadQbxChunks(const uint8_t *block, uint32_t size, QbxInfo &info) {
    // Positions are 64-bit: a chunk length of up to 2^32 - 1 added to them
    // cannot wrap around and walk backwards, it only carries p past the block.
    const uint64_t end = size;
    for (uint64_t p = 0; p + kChunkHeaderSize <= end;) {
        const uint8_t *chunk = block + p;
        const uint32_t length = Load32(chunk + 4);
        if (length < kChunkHeaderSize) break;
        const bool fits = p + length <= end;

        if (TagIs(chunk, kTagNine)) {
            if (length == kNineChunkSize && fits) ReadNine(chunk, info);
        } else if (TagIs(chunk, kTagKey)) {
            if (length == kKeyChunkSize && fits) std::memcpy(info.key, chunk + 8, sizeof info.key);
        } else if (TagIs(chunk, kTagUv)) {
            // The count is read only when the chunk lies inside the block with
            // room for its head: the block may end right behind the chunk header.
            const uint16_t count = fits && length >= kUvHeadSize ? Load16(chunk + 8) : 0;
            if (count >= 1 && length == kUvHeadSize + kUvRectSize * uint64_t{count}) {
                if (!ReadUv(chunk, count, info)) return false;
            }
        } else if (TagIs(chunk, kTagAc)) {
            // Only the delay itself has to lie inside the block.
            if (p + 10 <= end) {
                const uint16_t delay = Load16(chunk + 8);
                if (delay != 0) info.frameDelay = delay < kMinFrameDelay ? kMinFrameDelay : delay;
            }
        } else if (fits) {
            if (!AppendExtra(chunk, length, info)) return false;
        }
        p += length;
    }
    return true;
}

void ClampQbxInfo(QbxInfo &info, int32_t width, int32_t height) {
    auto zeroOutside = [](int32_t &value, int32_t limit) {
        if (value < 0 || value > limit) value = 0;
    };
    zeroOutside(info.nineLeft, width);
    zeroOutside(info.nineRight, width);
    zeroOutside(info.nineTop, height);
    zeroOutside(info.nineBottom, height);
    // Both margins now lie in 0..limit, so neither sum nor difference overflows.
    if (info.nineLeft + info.nineRight > width) info.nineRight = width - info.nineLeft;
    if (info.nineTop + info.nineBottom > height) info.nineBottom = height - info.nineTop;

    for (uint32_t i = 0; info.uvRects != nullptr && i < info.uvCount; ++i) {
        QbxRect &r = info.uvRects[i];
        if (r.left < 0 || r.left > width) r.left = 0;
        if (r.right < 0 || r.right > width) r.right = width;
        if (r.top < 0 || r.top > height) r.top = 0;
        if (r.bottom < 0 || r.bottom > height) r.bottom = height;
    }
}

void ReleaseQbxChunks(QbxInfo &info) {
    std::free(info.uvRects);
    info.uvRects = nullptr;
    info.uvCount = 0;
    std::free(info.extraData);
    info.extraData = nullptr;
    info.extraLength = 0;
}

}  // namespace Pavo::Image
