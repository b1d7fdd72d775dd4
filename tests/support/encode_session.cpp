/*
 * Fills an encoder context step by step and writes the result into a memory stream. The setters
 * return the session, so calls chain up to write(), as Encode and EncodeRaw do. They store only
 * pointers, so pixels, raw data and container info must stay alive and unmoved until write() has
 * returned.
 */
#include "support/encode_session.h"

namespace pvtest {

EncodeSession::EncodeSession(int32_t kind) : owned_(std::make_unique<MemoryStream>()), sink_(owned_.get()) {
    pvCreateEncoder(&context_);
    context_.stream = sink_->stream();
    context_.kind = kind;
}

EncodeSession::EncodeSession(MemoryStream &sink, int32_t kind) : sink_(&sink) {
    pvCreateEncoder(&context_);
    context_.stream = sink_->stream();
    context_.kind = kind;
}

// The body runs before the members are destroyed, so an owned stream still exists while the
// encoder is torn down.
EncodeSession::~EncodeSession() { pvDestroyEncoder(&context_); }

EncodeSession &EncodeSession::image(const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch) {
    context_.pixels = pixels;
    context_.width = width;
    context_.height = height;
    context_.pitch = pitch;
    return *this;
}

// Assumes packed rows; the vector must hold 4 * width * height bytes, which isn't checked here.
EncodeSession &EncodeSession::image(const std::vector<uint8_t> &pixels, int32_t width, int32_t height) {
    return image(pixels.data(), width, height, 4 * width);
}

EncodeSession &EncodeSession::raw(const uint8_t *data, int32_t size) {
    context_.rawData = data;
    context_.rawSize = size;
    return *this;
}

EncodeSession &EncodeSession::raw(const std::vector<uint8_t> &data) {
    return raw(data.data(), static_cast<int32_t>(data.size()));
}

EncodeSession &EncodeSession::container(const QbxInfo *info) {
    context_.qbxInfo = info;
    return *this;
}

int32_t EncodeSession::write() { return pvWriteImageFrame(&context_); }

Encoded Encode(int32_t kind, const std::vector<uint8_t> &pixels, int32_t width, int32_t height, const QbxInfo *qbx) {
    EncodeSession session(kind);
    // write() gets its own statement so that the bytes are collected afterwards. They are returned
    // whatever the result code says.
    const int32_t result = session.image(pixels, width, height).container(qbx).write();
    return {result, session.bytes()};
}

// Sets no picture fields, leaving them as pvCreateEncoder left them.
Encoded EncodeRaw(const std::vector<uint8_t> &data, const QbxInfo *qbx) {
    EncodeSession session(PV_KIND_RAW);
    const int32_t result = session.raw(data).container(qbx).write();
    return {result, session.bytes()};
}

}  // namespace pvtest
