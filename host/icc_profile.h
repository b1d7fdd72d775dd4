// ICC colour profiles as the header facts and the writers look at them: the
// 128-byte header and the tag table, every offset checked against the
// profile's own bytes, so that a profile that lies about its size or its
// tags is told apart before anything copies or converts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pvhost {

struct IccFacts {
    // Empty when the header and tag table hold together; else why not
    // ("its header says 3144 bytes, it holds 3000").
    std::string damage;
    // The colour space of the profile's data side: "RGB", "grey", "CMYK",
    // or the four bytes as printable text.
    std::string colourSpace;
    // The profile's description ('desc' tag, v2 text or v4 multi-language),
    // printable; empty when it has none.
    std::string description;
    int majorVersion = 0;

    bool sound() const { return damage.empty(); }
    bool rgb() const { return colourSpace == "RGB"; }
    bool grey() const { return colourSpace == "grey"; }
};

IccFacts ReadIccFacts(const uint8_t *profile, size_t size);

}  // namespace pvhost
