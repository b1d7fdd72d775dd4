// The header facts' dispatch: the signature test picks the format's reader.
#include "header_facts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/format_signature.h"
#include "facts_reading.h"
#include "foreign_formats.h"
#include "metadata_facts.h"

namespace pvhost {
namespace header_facts {

// Matches the first bytes against the library's signatures and lets the reader for that format
// fill one HeaderFacts, whose metadata is then checked whichever branch ran. Both ReadHeaderFacts
// overloads lead here at depth 0, the in-memory one by wrapping its bytes in a ReadAt. The
// branches compare the names SniffFormat takes from the signature table, so a name changed there
// would silently skip its reader.
HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth) {
    HeaderFacts facts;
    facts.fileSize = size;
    const Window in(read, size);
    uint8_t probe[Pavo::Image::kProbeSize];
    if (!in.get(0, probe, sizeof probe)) return facts;
    facts.format = SniffFormat(probe, sizeof probe);
    if (facts.format == "unknown") {
        uint8_t head[kForeignProbeBytes];
        // Window::get fails unless all the bytes asked for exist, so a 20-byte file must ask for
        // 20, not 64.
        const size_t count = size < sizeof head ? static_cast<size_t>(size) : sizeof head;
        if (in.get(0, head, count)) facts.foreign = ForeignFormatOf(head, count);
    } else if (facts.format == "QBX")
        ReadQbx(read, in, depth, facts);
    else if (facts.format == "PNG")
        ReadPng(in, facts);
    else if (facts.format == "JPEG")
        ReadJpeg(in, facts);
    else if (facts.format == "BMP")
        ReadBmp(in, facts);
    else if (facts.format == "GIF")
        ReadGif(in, facts);
    CheckAndShowMetadata(facts);
    return facts;
}

}  // namespace header_facts

std::string SniffFormat(const uint8_t *bytes, size_t count) {
    const Pavo::Image::FormatSignature *signature = Pavo::Image::MatchSignature(bytes, count);
    return signature != nullptr ? signature->name : "unknown";
}

HeaderFacts ReadHeaderFacts(const ReadAt &read, uint64_t size) { return header_facts::ReadFacts(read, size, 0); }

HeaderFacts ReadHeaderFacts(const uint8_t *bytes, size_t size) {
    const ReadAt read = [bytes, size](uint64_t offset, uint8_t *into, size_t count) -> size_t {
        // Tested first, or the subtraction below would wrap; at offset 90 of 100 bytes, a request
        // for 20 copies 10.
        if (offset >= size) return 0;
        const size_t got = std::min<size_t>(count, size - static_cast<size_t>(offset));
        std::memcpy(into, bytes + offset, got);
        return got;
    };
    return ReadHeaderFacts(read, size);
}

int OrientationOf(const HeaderFacts &facts) {
    const auto &fields = facts.innermost().fields;
    const auto found = fields.find("orientation");
    // The type test comes first because get<int>() throws on a string.
    return found != fields.end() && found->is_number_integer() ? found->get<int>() : 0;
}

}  // namespace pvhost
