/*
 * Gathers container metadata piece by piece and hands it over as one QbxInfo. Fixed fields go
 * straight into info_, while rectangles and chunk bytes grow in their own vectors; info() joins
 * them by setting pointers and counts, so it has to be called again after a change. The functions
 * at the end turn option text into values and find a container's embedded image.
 */
#include "container_info.h"

#include <algorithm>

#include "container_layout.h"
#include "errors.h"
#include "number_text.h"

namespace pvhost {

void ContainerInfo::setUserValues(uint16_t first, uint16_t second) {
    info_.userValue1 = first;
    info_.userValue2 = second;
}

void ContainerInfo::setNine(const QbxRect &margins) {
    info_.nineLeft = margins.left;
    info_.nineTop = margins.top;
    info_.nineRight = margins.right;
    info_.nineBottom = margins.bottom;
}

void ContainerInfo::setKey(const uint8_t key[4]) { std::copy(key, key + 4, info_.key); }

// The delay is stored low byte first: 300 (0x012C) becomes 2C 01. Each nonzero call appends a
// chunk and replaces no earlier one.
void ContainerInfo::setDelay(uint16_t delay) {
    if (delay == 0) return;
    const uint8_t body[2] = {static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8)};
    // The length is given because the string would otherwise end at the first zero byte.
    addChunk(std::string("AC\0\0", 4), body, sizeof body);
}

// Takes metadata tags too, which setDelay relies on; only addStoredChunks refuses them.
void ContainerInfo::addChunk(const std::string &tag, const uint8_t *body, size_t size) {
    AppendChunk(extra_, tag, body, size);
}

// Both checks come before the insert, so a refusal leaves extra_ as it was. With a 12-byte chunk
// and 3 stray bytes, `end` is 12 and the message names byte 12.
void ContainerInfo::addStoredChunks(const uint8_t *bytes, size_t size) {
    size_t end = 0;
    for (const ContainerChunk &chunk : WholeChunks(bytes, size, end)) {
        if (IsMetadataTag(chunk.tag)) throw UsageError("a chunk " + chunk.tag + " would be read as metadata");
    }
    if (end != size) {
        throw UsageError("the chunks end in a piece that is no whole chunk (at byte " + std::to_string(end) + ")");
    }
    extra_.insert(extra_.end(), bytes, bytes + size);
}

// Compares tags without their trailing zero bytes, the form WholeChunks gives them.
bool ContainerInfo::IsMetadataTag(const std::string &tag) {
    return tag == "NINE" || tag == "KEY" || tag == "UV" || tag == "AC";
}

const QbxInfo *ContainerInfo::info() {
    info_.uvCount = static_cast<uint16_t>(rects_.size());
    info_.uvRects = rects_.empty() ? nullptr : rects_.data();
    info_.extraData = extra_.empty() ? nullptr : extra_.data();
    info_.extraLength = static_cast<int32_t>(extra_.size());

    // A group counts as present as soon as one of its values is nonzero.
    const bool nine = info_.nineLeft || info_.nineTop || info_.nineRight || info_.nineBottom;
    const bool key = info_.key[0] || info_.key[1] || info_.key[2] || info_.key[3];
    // From the list's own size: the 16-bit count would wrap round.
    const uint64_t block = MetadataBlockSize(nine, key, rects_.size(), extra_.size());
    if (block > MaxMetadataBlockSize()) {
        throw UsageError("the container metadata would take " + std::to_string(block) +
                         " bytes; readers accept at most " + std::to_string(MaxMetadataBlockSize()));
    }
    return &info_;
}

QbxRect ParseRect(const std::string &text, const OptionSpec &option, const std::string &name) {
    if (std::count(text.begin(), text.end(), ',') != 3) {
        throw UsageError(name + " wants four numbers L,T,R,B, not '" + text + "'");
    }
    int32_t sides[4] = {};
    size_t start = 0;
    for (int32_t &side : sides) {
        // The last number has no comma after it: find gives npos, substr takes the rest of the
        // text, and the wrapped `start` is not used again.
        const size_t comma = text.find(',', start);
        side = static_cast<int32_t>(ParseWholeNumber(text.substr(start, comma - start), option, name));
        start = comma + 1;
    }
    return QbxRect{sides[0], sides[1], sides[2], sides[3]};
}

// The cast keeps the value only while the option's range stays within 0 to 65535.
uint16_t ParseContainerValue(const std::string &text, const OptionSpec &option, const std::string &name) {
    return static_cast<uint16_t>(ParseWholeNumber(text, option, name));
}

size_t EmbeddedImageOffset(const uint8_t *bytes, size_t size, const std::string &name) {
    // Must come first, since EmbeddedImageAt reads the header without knowing the size.
    if (!IsContainerHeader(bytes, size)) throw CannotRead(name, "not a QBX container", ErrorKind::UnknownFormat);
    const uint64_t offset = EmbeddedImageAt(bytes);
    if (offset < kContainerHeaderSize) {
        throw CannotRead(
            name, "the embedded image would start at byte " + std::to_string(offset) + ", inside the container header",
            ErrorKind::Decode);
    }
    // An offset equal to the size passes and leaves no bytes for the image.
    if (offset > size) throw CannotRead(name, "the embedded image lies outside the file", ErrorKind::Decode);
    return static_cast<size_t>(offset);
}

}  // namespace pvhost
