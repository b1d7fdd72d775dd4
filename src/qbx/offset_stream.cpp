#include "qbx/offset_stream.h"

namespace Pavo::Image {
namespace {

// Callbacks the host left null do nothing and report 0, as they do through
// StreamIO; the wrapper's own callbacks are always set, so the check has to
// happen here.
uint32_t TellOf(ImageStream &s) { return s.tell != nullptr ? s.tell(s.user) : 0; }

int32_t SeekOf(ImageStream &s, int32_t offset, int32_t origin) {
    return s.seek != nullptr ? s.seek(s.user, offset, origin) : 0;
}

OffsetStream &Self(void *user) { return *static_cast<OffsetStream *>(user); }

}  // namespace

uint32_t OffsetStream::Depth(const ImageStream &stream) {
    uint32_t depth = 0;
    for (const ImageStream *s = &stream; s != nullptr && s->read == Read && s->user != nullptr;) {
        ++depth;
        s = static_cast<const OffsetStream *>(s->user)->underlying_;
    }
    return depth;
}

void OffsetStream::GuardBase() {
    // Positions are compared as unsigned 32-bit values; the seek takes the
    // signed offset the host's callback is declared with.
    if (TellOf(*underlying_) < base_) SeekOf(*underlying_, static_cast<int32_t>(base_), 0);
}

int32_t OffsetStream::Read(void *user, void *buffer, int32_t count) {
    OffsetStream &self = Self(user);
    ImageStream &under = *self.underlying_;
    self.GuardBase();
    return under.read != nullptr ? under.read(under.user, buffer, count) : 0;
}

int32_t OffsetStream::Write(void *user, const void *buffer, int32_t count) {
    OffsetStream &self = Self(user);
    ImageStream &under = *self.underlying_;
    self.GuardBase();
    return under.write != nullptr ? under.write(under.user, buffer, count) : 0;
}

uint32_t OffsetStream::Tell(void *user) {
    OffsetStream &self = Self(user);
    return TellOf(*self.underlying_) - self.base_;
}

int32_t OffsetStream::Seek(void *user, int32_t offset, int32_t origin) {
    OffsetStream &self = Self(user);
    // Absolute seeks are shifted by the base in unsigned arithmetic, which is
    // the position the host's 32-bit seek will be asked for.
    const int32_t shifted = origin == 0 ? static_cast<int32_t>(static_cast<uint32_t>(offset) + self.base_) : offset;
    const int32_t result = SeekOf(*self.underlying_, shifted, origin);
    self.GuardBase();
    return result;
}

int32_t OffsetStream::Aux(void *user) {
    ImageStream &under = *Self(user).underlying_;
    return under.aux != nullptr ? under.aux(under.user) : 0;
}

}  // namespace Pavo::Image
