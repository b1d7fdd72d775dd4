// Container metadata gathered for writing: a QbxInfo that owns its
// rectangle list and extra chunks, built from plain values (the tool's
// options, the Python module's Container), and where a container's
// embedded image starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "option_table.h"
#include "pvimage.h"

namespace pvhost {

class ContainerInfo {
public:
    ContainerInfo() = default;
    ContainerInfo(const ContainerInfo &) = delete;
    ContainerInfo &operator=(const ContainerInfo &) = delete;

    void setUserValues(uint16_t first, uint16_t second);
    void setNine(const QbxRect &margins);
    void setKey(const uint8_t key[4]);
    void addRect(const QbxRect &rect) { rects_.push_back(rect); }
    // The rectangles' frame delay, which readers learn from an "AC" chunk;
    // 0 is no animation, and no chunk.
    void setDelay(uint16_t delay);
    // A chunk of a tag of up to four bytes (shorter tags end in zero bytes,
    // like "KEY\0") and a body.
    void addChunk(const std::string &tag, const uint8_t *body, size_t size);
    // Chunks as a container stores them, headers included. Throws
    // UsageError unless they are whole chunks none of which is metadata.
    void addStoredChunks(const uint8_t *bytes, size_t size);

    // The tags the reader takes as metadata: NINE, KEY, UV, AC.
    static bool IsMetadataTag(const std::string &tag);

    // The metadata; its pointers point into this object and stay valid
    // until it changes. Throws UsageError when the metadata block would be
    // larger than any reader accepts.
    const QbxInfo *info();

private:
    std::vector<QbxRect> rects_;
    std::vector<uint8_t> extra_;
    QbxInfo info_{};
};

// A rectangle or the nine-grid margins as text, "L,T,R,B": four whole
// numbers in `option`'s range (kNineOption, kUvOption). Throws UsageError
// "NAME wants four numbers L,T,R,B, not 'TEXT'", or the number's refusal.
QbxRect ParseRect(const std::string &text, const OptionSpec &option, const std::string &name);

// A 16-bit value of the container (kUser1Option, kUser2Option,
// kDelayOption) as text; throws UsageError as ParseWholeNumber does.
uint16_t ParseContainerValue(const std::string &text, const OptionSpec &option, const std::string &name);

// Where the embedded image of the container `bytes` starts; throws
// HostError naming `name` when they are no container or the image lies
// outside them.
size_t EmbeddedImageOffset(const uint8_t *bytes, size_t size, const std::string &name);

}  // namespace pvhost
