/*
 * Drives the decoder's C-style calls through one context and keeps the pixel buffer that the
 * context points to. The usual order is info, options if wanted, allocate, then frame, because
 * allocate sizes the buffer from the width and height the earlier steps left in the context. The
 * checks and accessors read the geometry saved by the last allocate, not the context.
 */
#include "support/decode_session.h"

#include <algorithm>
#include <utility>

namespace pvtest {

// owned_ is declared before source_, so it is already built when source_ takes its pointer.
DecodeSession::DecodeSession(std::vector<uint8_t> bytes)
    : owned_(std::make_unique<MemoryStream>(std::move(bytes))), source_(owned_.get()) {
    pvCreateDecoder(&context_);
    context_.stream = source_->stream();
}

DecodeSession::DecodeSession(MemoryStream &source) : source_(&source) {
    pvCreateDecoder(&context_);
    context_.stream = source_->stream();
}

DecodeSession::~DecodeSession() {
    if (!destroyed_) pvDestroyDecoder(&context_);
}

void DecodeSession::destroy() {
    pvDestroyDecoder(&context_);
    destroyed_ = true;
}

bool DecodeSession::info() { return pvReadImageInfo(&context_) == 1; }

DecodeOptions MakeDecodeOptions(int32_t scaleDenominator, int32_t dct) {
    DecodeOptions record{};
    record.structSize = sizeof record;
    record.scaleDenominator = scaleDenominator;
    record.dct = dct;
    record.frameWidth = -1;
    record.frameHeight = -1;
    return record;
}

bool DecodeSession::options(DecodeOptions &record) {
    if (pvSetDecodeOptions(&context_, &record) != 1) return false;
    // Later calls to sizeInLimits and allocate thus use the scaled size; a refused record leaves
    // the context's size alone.
    context_.width = record.frameWidth;
    context_.height = record.frameHeight;
    return true;
}

bool DecodeSession::options(int32_t scaleDenominator, int32_t dct) {
    DecodeOptions record = MakeDecodeOptions(scaleDenominator, dct);
    return options(record);
}

std::vector<uint32_t> DecodeSession::keyFrameTimes() const {
    if (context_.keyFrameTimes == nullptr || context_.frameCount <= 0) return {};
    return std::vector<uint32_t>(context_.keyFrameTimes, context_.keyFrameTimes + context_.frameCount);
}

void DecodeSession::allocate() { allocate(context_.width * 4, context_.height); }

void DecodeSession::allocate(int32_t pitch) { allocate(pitch, context_.height); }

void DecodeSession::allocate(int32_t pitch, int32_t rows) {
    width_ = context_.width >= 1 && context_.width <= PV_MAX_DIMENSION ? context_.width : 0;
    rows_ = std::max(rows, 0);
    pitch_ = pitch;
    // Width 10 with pitch 16 reserves 40 bytes a row, with pitch 64 it reserves 64; the context
    // still receives the pitch as asked.
    const size_t rowBytes = std::max<size_t>(pitch > 0 ? static_cast<size_t>(pitch) : 0, size_t{4} * width_);
    rowsEnd_ = rowBytes * static_cast<size_t>(rows_);
    buffer_.assign(rowsEnd_ + kGuardBytes, kUntouched);
    context_.pixels = buffer_.data();
    context_.pitch = pitch;
}

void DecodeSession::refill() { std::fill(buffer_.begin(), buffer_.end(), kUntouched); }

bool DecodeSession::frame(int32_t index) { return pvReadImageFrame(&context_, index) == 1; }

bool DecodeSession::decode(int32_t index) {
    if (!info() || !sizeInLimits()) return false;
    allocate();
    return frame(index);
}

const uint8_t *DecodeSession::row(int32_t y) const {
    // A positive pitch counts as it stands, even below 4 x width, where allocate reserved wider
    // rows: at width 10 and pitch 16, row 1 starts at byte 16.
    const size_t rowBytes = pitch_ > 0 ? static_cast<size_t>(pitch_) : size_t{4} * width_;
    return buffer_.data() + static_cast<size_t>(y) * rowBytes;
}

uint32_t DecodeSession::pixel(int32_t x, int32_t y) const {
    const uint8_t *p = row(y) + size_t{4} * static_cast<size_t>(x);
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[0];
}

std::vector<uint8_t> DecodeSession::packed() const {
    std::vector<uint8_t> out;
    out.reserve(size_t{4} * width_ * rows_);
    for (int32_t y = 0; y < rows_; ++y) out.insert(out.end(), row(y), row(y) + size_t{4} * width_);
    return out;
}

std::vector<uint8_t> DecodeSession::takePacked() {
    std::vector<uint8_t> out;
    // Rows without gaps can be handed over whole once the guard is cut off, so guardIntact has to
    // be asked before this call.
    if (pitch_ == 4 * width_) {
        buffer_.resize(rowsEnd_);
        out = std::move(buffer_);
    } else {
        out = packed();
    }
    buffer_.clear();
    // The buffer is gone, so the context must not keep its address; another frame needs a new
    // allocate.
    context_.pixels = nullptr;
    rows_ = 0;
    rowsEnd_ = 0;
    return out;
}

// A stray write of the value kUntouched itself goes unnoticed. Without a buffer the range is empty
// and the result is true.
bool DecodeSession::guardIntact() const {
    return std::all_of(buffer_.begin() + static_cast<std::ptrdiff_t>(rowsEnd_), buffer_.end(),
                       [](uint8_t b) { return b == kUntouched; });
}

bool DecodeSession::untouched() const {
    return std::all_of(buffer_.begin(), buffer_.end(), [](uint8_t b) { return b == kUntouched; });
}

}  // namespace pvtest
