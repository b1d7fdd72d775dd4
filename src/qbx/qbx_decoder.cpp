#include "qbx/qbx_decoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/limits.h"
#include "core/stream_io.h"
#include "qbx/qbx_chunks.h"

namespace Pavo::Image {

using namespace Qbx;

QbxDecoder::QbxDecoder() { std::memset(&inner_, 0, sizeof inner_); }

bool QbxDecoder::ReadInfo(DecodeContext &context) {
    // The outermost container reads the host's stream directly; every level
    // below it reads through one more OffsetStream.
    if (OffsetStream::Depth(*context.stream) >= kMaxContainerDepth) return false;

    StreamIO stream(*context.stream);
    if (!stream.readExactly(header_, kHeaderSize)) return false;

    std::memset(&inner_, 0, sizeof inner_);
    pvCreateDecoder(&inner_);
    const uint32_t dataOffset = Load32(header_ + kDataOffsetOffset);
    offsetStream_.Attach(*context.stream, dataOffset);
    inner_.stream = offsetStream_.stream();

    if (!ReadMetadata(context, stream.tell(), dataOffset)) return false;

    const bool innerOk = pvReadImageInfo(&inner_) == 1;
    context.width = inner_.width;
    context.height = inner_.height;
    ClampQbxInfo(*context.qbxInfo, context.width, context.height);
    return innerOk;
}

bool QbxDecoder::ReadMetadata(DecodeContext &context, uint32_t position, uint32_t dataOffset) {
    // dataOffset 0 means the image follows the header directly.
    uint32_t blockSize = 0;
    if (dataOffset != 0) {
        if (position > dataOffset) return false;
        blockSize = dataOffset - position;
    }
    if (blockSize > kMaxBlockSize) return false;

    std::unique_ptr<uint8_t, decltype(&std::free)> block(nullptr, &std::free);
    if (blockSize > 0) {
        block.reset(static_cast<uint8_t *>(std::malloc(blockSize)));
        if (block == nullptr || !StreamIO(*context.stream).readExactly(block.get(), blockSize)) return false;
    }

    auto *info = static_cast<QbxInfo *>(std::calloc(1, sizeof(QbxInfo)));
    if (info == nullptr) return false;
    context.qbxInfo = info;
    info->userValue1 = Load16(header_ + kUserValue1Offset);
    info->userValue2 = Load16(header_ + kUserValue2Offset);
    if (!ReadQbxChunks(block.get(), blockSize, *info)) return false;

    // A frame delay and a rectangle list make an animation of one frame per
    // rectangle; the frame times are in the unit of the delay.
    if (info->frameDelay != 0 && info->uvCount != 0) {
        auto *times = static_cast<uint32_t *>(std::calloc(info->uvCount, sizeof(uint32_t)));
        if (times == nullptr) return false;
        for (uint32_t i = 0; i < info->uvCount; ++i) times[i] = i * info->frameDelay;
        context.frameCount = info->uvCount;
        // At most 65535 x 65535, which fits 32 bits.
        context.animLength = static_cast<uint32_t>(info->uvCount) * info->frameDelay;
        context.keyFrameTimes = times;
    }
    return true;
}

bool QbxDecoder::ReadFrame(DecodeContext &context) {
    // The inner decoder checks the size its own context carries, which the
    // host never sees; the host's fields must still describe that image.
    if (!FrameSizeMatches(context, inner_.width, inner_.height)) return false;
    inner_.pixels = context.pixels;
    inner_.pitch = context.pitch;
    return pvReadImageFrame(&inner_, 0) == 1;
}

bool QbxDecoder::SetOptions(const FrameOptions &options, FrameSize &size) {
    DecodeOptions record = OptionsRecord(options);
    if (pvSetDecodeOptions(&inner_, &record) != 1) return false;
    // The inner context's host is this decoder, which keeps its fields to the
    // frame size as every host must.
    inner_.width = record.frameWidth;
    inner_.height = record.frameHeight;
    size = {record.frameWidth, record.frameHeight};
    return true;
}

bool QbxDecoder::Close(DecodeContext &context) {
    if (context.qbxInfo != nullptr) {
        ReleaseQbxChunks(*context.qbxInfo);
        std::free(context.qbxInfo);
        context.qbxInfo = nullptr;
    }
    if (context.keyFrameTimes != nullptr) {
        std::free(context.keyFrameTimes);
        context.keyFrameTimes = nullptr;
    }
    pvDestroyDecoder(&inner_);
    return true;
}

}  // namespace Pavo::Image
