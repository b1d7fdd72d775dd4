// A host stream whose bytes change while the library still reads it, as a
// file replaced or rewritten under a player: the change is planned from the
// input's control bytes and happens once, either when the target says the
// host made it (after the header read or the load) or at the n-th seek from
// the start, which is where a GIF reader reopens the file. Optionally the old
// bytes come back at the next such seek, so consecutive opens see different
// files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "pvimage.h"
#include "support/memory_stream.h"

namespace pvfuzz {

class ChangingStream {
public:
    // The control byte that announces a change; any other byte leaves the
    // stream as it is, so real files used as seeds read a steady stream.
    static constexpr uint8_t kMarker = 'C';

    ChangingStream(pvtest::MemoryStream &source, Controls &controls) : source_(source) {
        if (controls.byte() != kMarker) return;
        const uint8_t plan = controls.byte();
        trigger_ = plan & 7;  // 0: when the host says; n: at the n-th seek from the start
        mode_ = static_cast<Mode>((plan >> 3) & 3);
        restore_ = (plan & 0x80) != 0;
        offset_ = controls.u16();
        length_ = controls.byte();
        for (uint8_t &value : values_) value = controls.byte();
        planned_ = true;
    }
    ChangingStream(const ChangingStream &) = delete;
    ChangingStream &operator=(const ChangingStream &) = delete;

    // The stream to give the library.
    ImageStream *stream() { return &stream_; }

    // The host changes the file now, when the plan leaves the moment to it.
    void hostChange() {
        if (planned_ && trigger_ == 0) Apply();
    }

private:
    enum class Mode : uint8_t { Overwrite, Truncate, HeaderWord, Erase };

    ImageStream &inner() { return *source_.stream(); }

    void Apply() {
        if (applied_) return;
        applied_ = true;
        std::vector<uint8_t> &data = source_.data();
        if (restore_) original_ = data;
        const size_t size = data.size();
        switch (mode_) {
            case Mode::Overwrite:  // up to eight bytes rewritten in place
                for (size_t i = 0; i < 1 + length_ % sizeof values_ && size > 0; ++i) {
                    data[(offset_ + i) % size] = values_[i];
                }
                break;
            case Mode::Truncate:
                data.resize(offset_ % (size + 1));
                break;
            case Mode::HeaderWord: {  // a 16-bit size or offset field near the start
                const size_t at = offset_ % 32;
                if (at + 1 < size) {
                    data[at] = values_[0];
                    data[at + 1] = values_[1];
                }
                break;
            }
            case Mode::Erase:  // everything behind the cut moves forward
                if (size > 0) {
                    const size_t at = offset_ % size;
                    const size_t count = std::min<size_t>(1 + length_ % 64, size - at);
                    data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + count));
                }
                break;
        }
    }

    void OnSeekFromStart() {
        ++seeksFromStart_;
        if (!planned_) return;
        if (applied_ && restore_ && !restored_) {
            restored_ = true;
            source_.data() = original_;
        } else if (trigger_ != 0 && seeksFromStart_ == trigger_) {
            Apply();
        }
    }

    static ChangingStream &Of(void *user) { return *static_cast<ChangingStream *>(user); }
    static int32_t Read(void *user, void *buffer, int32_t count) {
        ImageStream &s = Of(user).inner();
        return s.read(s.user, buffer, count);
    }
    static int32_t Write(void *user, const void *buffer, int32_t count) {
        ImageStream &s = Of(user).inner();
        return s.write(s.user, buffer, count);
    }
    static uint32_t Tell(void *user) {
        ImageStream &s = Of(user).inner();
        return s.tell(s.user);
    }
    static int32_t Seek(void *user, int32_t offset, int32_t origin) {
        ChangingStream &self = Of(user);
        if (origin == 0) self.OnSeekFromStart();
        ImageStream &s = self.inner();
        return s.seek(s.user, offset, origin);
    }
    static int32_t Aux(void *user) {
        ImageStream &s = Of(user).inner();
        return s.aux(s.user);
    }

    pvtest::MemoryStream &source_;
    bool planned_ = false;
    bool applied_ = false;
    bool restore_ = false;
    bool restored_ = false;
    uint32_t trigger_ = 0;
    Mode mode_ = Mode::Overwrite;
    uint16_t offset_ = 0;
    uint8_t length_ = 0;
    uint8_t values_[8] = {};
    uint32_t seeksFromStart_ = 0;
    std::vector<uint8_t> original_;
    ImageStream stream_{Read, Write, Tell, Seek, Aux, this};
};

}  // namespace pvfuzz
