// The header facts of a container: its header and the facts of the image it embeds.
#include <memory>
#include <string>

#include "container_layout.h"
#include "core/limits.h"
#include "facts_reading.h"

namespace pvhost::header_facts {

// Each refusal leaves a note and returns before the size and soundness are set; the offset is
// recorded first, so a refused one still shows.
void ReadQbx(const ReadAt &read, const Window &in, int depth, HeaderFacts &facts) {
    uint8_t h[kContainerHeaderSize];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the container header";
        return;
    }
    const uint64_t offset = EmbeddedImageAt(h);
    facts.fields["embeddedAt"] = offset;
    if (offset < sizeof h) {
        facts.note = "an embedded image at byte " + std::to_string(offset) + ", inside the container header";
        return;
    }
    // An offset equal to the size passes, and leaves ReadFacts a window of zero bytes.
    if (offset > in.size()) {
        facts.note = "an embedded image outside the file";
        return;
    }
    if (depth >= static_cast<int>(Pavo::Image::kMaxContainerDepth)) {
        facts.note = "containers nested more than " + std::to_string(Pavo::Image::kMaxContainerDepth) + " deep";
        return;
    }
    // Positions now count from the embedded image: byte 0 inside is byte `offset` outside.
    const ReadAt inner = [&read, offset](uint64_t at, uint8_t *into, size_t count) {
        return read(offset + at, into, count);
    };
    auto embedded = std::make_shared<HeaderFacts>(ReadFacts(inner, in.size() - offset, depth + 1));
    // The container takes these facts from its image; they are copied before the move below
    // empties `embedded`.
    facts.width = embedded->width;
    facts.height = embedded->height;
    facts.sound = embedded->sound;
    facts.transparency = embedded->transparency;
    facts.embedded = std::move(embedded);
}

}  // namespace pvhost::header_facts
