// Inputs the fuzz targets found, each built in code and named after what it
// broke. Every one must end cleanly; the sanitizer builds show the rest.
#include <gtest/gtest.h>

#include <vector>

#include "support/decode.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

TEST(FuzzRegressions, UvChunkHeaderAtTheEndOfTheMetadataBlock) {
    // Bad bytes: a "UV" chunk header (tag and length 12) fills the last 8
    // bytes of the block, so its rectangle count would lie behind the block.
    const Bytes block = Cat({NineChunk(2, 1, 3, 2), QbxChunkClaiming("UV\0\0", 12, {})});
    // Nothing readable follows; the walk itself is the case.
    const Bytes file = QbxContainer(block, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, 7, 9);
    const Decoded decoded = DecodeBytes(file);
    EXPECT_FALSE(decoded.frameOk);
}

}  // namespace
