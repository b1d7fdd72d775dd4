// The header facts' dispatch: the signature test picks the format's reader.
#include "header_facts.h"

#include <cstring>
#include <string>

#include "facts_reading.h"

namespace pvhost {
namespace header_facts {

HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth) {
    HeaderFacts facts;
    facts.fileSize = size;
    const Window in(read, size);
    uint8_t probe[8];
    if (!in.get(0, probe, sizeof probe)) return facts;
    facts.format = SniffFormat(probe, sizeof probe);
    if (facts.format == "QBX")
        ReadQbx(read, in, depth, facts);
    else if (facts.format == "PNG")
        ReadPng(in, facts);
    else if (facts.format == "JPEG")
        ReadJpeg(in, facts);
    else if (facts.format == "BMP")
        ReadBmp(in, facts);
    else if (facts.format == "GIF")
        ReadGif(in, facts);
    return facts;
}

}  // namespace header_facts

std::string SniffFormat(const uint8_t *bytes, size_t count) {
    if (count < 8) return "unknown";
    if (std::memcmp(bytes, "QBX\0", 4) == 0) return "QBX";
    if (std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (std::memcmp(bytes, "\xFF\xD8\xFF", 3) == 0) return "JPEG";
    if (std::memcmp(bytes, "BM", 2) == 0) return "BMP";
    if (std::memcmp(bytes, "GIF", 3) == 0) return "GIF";
    return "unknown";
}

HeaderFacts ReadHeaderFacts(const ReadAt &read, uint64_t size) { return header_facts::ReadFacts(read, size, 0); }

}  // namespace pvhost
