// The records as a 32-bit host lays them out: every field is one 32-bit word,
// so ImageStream, DecodeContext, DecodeOptions and EncodeContext are 6, 12, 5
// and 9 words with no padding. The header itself checks each field's offset at
// compile time in such a build; these tests pin the total sizes and the
// alignment. DecodeOptions holds no pointer, so it is 5 words in every build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "pvimage.h"

namespace {

constexpr bool kThirtyTwoBit = sizeof(void *) == 4;

struct RecordSize {
    const char *name;
    size_t size;
    size_t alignment;
    size_t words;
};

class RecordLayout : public ::testing::TestWithParam<RecordSize> {};

TEST_P(RecordLayout, IsOneWordPerFieldInA32BitBuild) {
    if (!kThirtyTwoBit) GTEST_SKIP() << "pointers are " << sizeof(void *) << " bytes in this build";
    const RecordSize &record = GetParam();
    EXPECT_EQ(record.size, 4 * record.words) << record.name;
    EXPECT_EQ(record.alignment, 4u) << record.name;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordLayout,
    ::testing::Values(RecordSize{"ImageStream", sizeof(ImageStream), alignof(ImageStream), 6},
                      RecordSize{"DecodeContext", sizeof(DecodeContext), alignof(DecodeContext), 12},
                      RecordSize{"DecodeOptions", sizeof(DecodeOptions), alignof(DecodeOptions), 5},
                      RecordSize{"EncodeContext", sizeof(EncodeContext), alignof(EncodeContext), 9}),
    [](const ::testing::TestParamInfo<RecordSize> &info) { return std::string(info.param.name); });

TEST(RecordLayout, DecodeOptionsIsFiveWordsInEveryBuild) {
    EXPECT_EQ(sizeof(DecodeOptions), 20u);
    EXPECT_EQ(alignof(DecodeOptions), 4u);
    EXPECT_EQ(offsetof(DecodeOptions, structSize), 0u);
    EXPECT_EQ(offsetof(DecodeOptions, scaleDenominator), 4u);
    EXPECT_EQ(offsetof(DecodeOptions, dct), 8u);
    EXPECT_EQ(offsetof(DecodeOptions, frameWidth), 12u);
    EXPECT_EQ(offsetof(DecodeOptions, frameHeight), 16u);
}

}  // namespace
