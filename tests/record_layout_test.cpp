// The records as every build lays them out, checked at compile time: each
// field's offset, each record's size and alignment, in a 32-bit and in a
// 64-bit build. In a 32-bit build every field of ImageStream, DecodeContext,
// DecodeOptions and EncodeContext is one 32-bit word; QbxInfo mixes 16-bit fields with
// pointers and so has padding of its own.
//
// This file includes the header the way a careless host does, with a packing
// of 2 in force: the header pins its records' packing, so the layout checked
// here is the one the library was built with, and a container record made
// here crosses into the library intact.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#pragma pack(push, 2)
#include "pvimage.h"
#pragma pack(pop)

#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

constexpr bool kThirtyTwoBit = sizeof(void *) == 4;
static_assert(kThirtyTwoBit || sizeof(void *) == 8, "the layouts below are for 32- and 64-bit builds");

// The byte a field starts at in a 32-bit and in a 64-bit build.
constexpr size_t At(size_t thirtyTwoBit, size_t sixtyFourBit) { return kThirtyTwoBit ? thirtyTwoBit : sixtyFourBit; }

#define PV_FIELD_AT(record, field, thirtyTwoBit, sixtyFourBit)               \
    static_assert(offsetof(record, field) == At(thirtyTwoBit, sixtyFourBit), \
                  #record "." #field " is not where the library has it")
#define PV_RECORD_SIZE(record, thirtyTwoBit, sixtyFourBit, alignment)                             \
    static_assert(sizeof(record) == At(thirtyTwoBit, sixtyFourBit), #record " has another size"); \
    static_assert(alignof(record) == (alignment), #record " has another alignment")

PV_FIELD_AT(ImageStream, read, 0, 0);
PV_FIELD_AT(ImageStream, write, 4, 8);
PV_FIELD_AT(ImageStream, tell, 8, 16);
PV_FIELD_AT(ImageStream, seek, 12, 24);
PV_FIELD_AT(ImageStream, aux, 16, 32);
PV_FIELD_AT(ImageStream, user, 20, 40);
PV_RECORD_SIZE(ImageStream, 24, 48, sizeof(void *));

PV_FIELD_AT(QbxRect, left, 0, 0);
PV_FIELD_AT(QbxRect, top, 4, 4);
PV_FIELD_AT(QbxRect, right, 8, 8);
PV_FIELD_AT(QbxRect, bottom, 12, 12);
PV_RECORD_SIZE(QbxRect, 16, 16, 4);

// Two bytes of padding follow uvCount (and frameDelay) in a 32-bit build, six
// after uvCount in a 64-bit one.
PV_FIELD_AT(QbxInfo, userValue1, 0, 0);
PV_FIELD_AT(QbxInfo, userValue2, 2, 2);
PV_FIELD_AT(QbxInfo, nineLeft, 4, 4);
PV_FIELD_AT(QbxInfo, nineTop, 8, 8);
PV_FIELD_AT(QbxInfo, nineRight, 12, 12);
PV_FIELD_AT(QbxInfo, nineBottom, 16, 16);
PV_FIELD_AT(QbxInfo, key, 20, 20);
PV_FIELD_AT(QbxInfo, uvCount, 24, 24);
PV_FIELD_AT(QbxInfo, uvRects, 28, 32);
PV_FIELD_AT(QbxInfo, extraData, 32, 40);
PV_FIELD_AT(QbxInfo, extraLength, 36, 48);
PV_FIELD_AT(QbxInfo, frameDelay, 40, 52);
PV_RECORD_SIZE(QbxInfo, 44, 56, sizeof(void *));

PV_FIELD_AT(DecodeContext, width, 0, 0);
PV_FIELD_AT(DecodeContext, height, 4, 4);
PV_FIELD_AT(DecodeContext, hasAlpha, 8, 8);
PV_FIELD_AT(DecodeContext, animLength, 12, 12);
PV_FIELD_AT(DecodeContext, frameCount, 16, 16);
PV_FIELD_AT(DecodeContext, keyFrameTimes, 20, 24);
PV_FIELD_AT(DecodeContext, qbxInfo, 24, 32);
PV_FIELD_AT(DecodeContext, stream, 28, 40);
PV_FIELD_AT(DecodeContext, pixels, 32, 48);
PV_FIELD_AT(DecodeContext, pitch, 36, 56);
PV_FIELD_AT(DecodeContext, decoder, 40, 64);
PV_FIELD_AT(DecodeContext, state, 44, 72);
PV_RECORD_SIZE(DecodeContext, 48, 80, sizeof(void *));

// DecodeOptions holds no pointer: five 32-bit words in every build.
PV_FIELD_AT(DecodeOptions, structSize, 0, 0);
PV_FIELD_AT(DecodeOptions, scaleDenominator, 4, 4);
PV_FIELD_AT(DecodeOptions, dct, 8, 8);
PV_FIELD_AT(DecodeOptions, frameWidth, 12, 12);
PV_FIELD_AT(DecodeOptions, frameHeight, 16, 16);
PV_RECORD_SIZE(DecodeOptions, 20, 20, 4);

PV_FIELD_AT(EncodeContext, stream, 0, 0);
PV_FIELD_AT(EncodeContext, kind, 4, 8);
PV_FIELD_AT(EncodeContext, width, 8, 12);
PV_FIELD_AT(EncodeContext, height, 12, 16);
PV_FIELD_AT(EncodeContext, pixels, 16, 24);
PV_FIELD_AT(EncodeContext, pitch, 20, 32);
PV_FIELD_AT(EncodeContext, rawData, 24, 40);
PV_FIELD_AT(EncodeContext, rawSize, 28, 48);
PV_FIELD_AT(EncodeContext, qbxInfo, 32, 56);
PV_RECORD_SIZE(EncodeContext, 36, 64, sizeof(void *));

#undef PV_FIELD_AT
#undef PV_RECORD_SIZE

// Every field after the first 16-bit ones would move under a packing of 2; the
// library reads each where the header puts it.
TEST(RecordLayout, ContainerRecordOfAHostPackedTightlyReachesTheLibraryIntact) {
    QbxRect rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    QbxInfo info;
    std::memset(&info, 0, sizeof info);
    info.userValue1 = 7;
    info.userValue2 = 9;
    info.nineLeft = 1;
    info.nineBottom = 4;  // the decoder keeps margins and rectangles inside the image
    std::memcpy(info.key, "\x01\x02\x03\x04", 4);
    info.uvCount = 2;
    info.uvRects = rects;
    constexpr int32_t kSide = 16;
    std::vector<uint8_t> pixels(4 * kSide * kSide, 255);

    pvtest::MemoryStream out;
    EncodeContext encode;
    ASSERT_EQ(pvCreateEncoder(&encode), 1);
    encode.stream = out.stream();
    encode.kind = PV_KIND_BMP;
    encode.width = kSide;
    encode.height = kSide;
    encode.pixels = pixels.data();
    encode.pitch = 4 * kSide;
    encode.qbxInfo = &info;
    ASSERT_EQ(pvWriteImageFrame(&encode), 1);
    pvDestroyEncoder(&encode);

    pvtest::MemoryStream in(out.data());
    pvtest::DecodeSession session(in);
    ASSERT_TRUE(session.info());
    const QbxInfo *read = session.context().qbxInfo;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->userValue1, 7);
    EXPECT_EQ(read->userValue2, 9);
    EXPECT_EQ(read->nineLeft, 1);
    EXPECT_EQ(read->nineBottom, 4);
    EXPECT_EQ(std::memcmp(read->key, "\x01\x02\x03\x04", 4), 0);
    ASSERT_EQ(read->uvCount, 2);
    EXPECT_EQ(read->uvRects[1].left, 5);
    EXPECT_EQ(read->uvRects[1].bottom, 8);
}

}  // namespace
