// Inputs the fuzz targets found, each built in code and named after what it
// broke. Every one must now end cleanly; the sanitizer builds show the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A container header (20 bytes) whose data offset is `dataOffset`, followed by `block`.
Bytes Container(const Bytes &block, uint32_t dataOffset) {
    Bytes out = {'Q', 'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 9, 0};
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(dataOffset >> shift));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

TEST(FuzzRegressions, UvChunkHeaderAtTheEndOfTheMetadataBlock) {
    // Bad bytes: a "UV" chunk header (tag and length 12) fills the last 8
    // bytes of the block, so its rectangle count would lie behind the block.
    const Bytes block = {'N', 'I', 'N', 'E', 16, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0, 'U', 'V', 0, 0, 12, 0, 0, 0};
    Bytes file = Container(block, 20 + static_cast<uint32_t>(block.size()));
    // Nothing readable follows; the walk itself is the case.
    file.insert(file.end(), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
    const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
    EXPECT_FALSE(decoded.frameOk);
}

}  // namespace
