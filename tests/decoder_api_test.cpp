// The decoder front end: format probe, state machine and record clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "anim/gif_decoder.h"
#include "api/decoder_handle.h"
#include "codecs/bmp_decoder.h"
#include "codecs/jpg_decoder.h"
#include "codecs/png_decoder.h"
#include "qbx/qbx_decoder.h"
#include "support/bmp_builder.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

using pvtest::Call;
using pvtest::DecodeSession;
using pvtest::MemoryStream;

// The size is passed apart from the text, so the literal's closing zero stays out:
// "NOTANIMAGEFILE" with 14 gives just its letters. A size beyond the literal would read past its
// end.
std::vector<uint8_t> Bytes(const char *text, size_t size) { return std::vector<uint8_t>(text, text + size); }

TEST(DecoderApi, NullRecordsAreRefused) {
    // Destroying returns nothing to compare, so for that call the test only asks that it comes
    // back from a null record.
    EXPECT_EQ(pvCreateDecoder(nullptr), 0);
    EXPECT_EQ(pvReadImageInfo(nullptr), 0);
    EXPECT_EQ(pvReadImageFrame(nullptr, 0), 0);
    pvDestroyDecoder(nullptr);
}

TEST(DecoderApi, CreateClearsEveryField) {
    DecodeContext context;
    // The pattern makes a field that creation leaves alone show up as 0xAB in the comparison.
    // Since memcmp covers the whole record, padding has to be cleared too, not just the named
    // fields.
    std::memset(&context, 0xAB, sizeof context);
    ASSERT_EQ(pvCreateDecoder(&context), 1);
    DecodeContext zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

// A created record has a null stream. Asking for info then returns 0 but keeps state 0, unlike a
// stream that was read and not recognised, which ends in state 2.
TEST(DecoderApi, NullStreamLeavesStateFresh) {
    DecodeContext context;
    pvCreateDecoder(&context);
    EXPECT_EQ(pvReadImageInfo(&context), 0);
    EXPECT_EQ(context.state, 0);
}

TEST(DecoderApi, UnrecognisedStreamFailsWithoutDecoder) {
    DecodeSession session(Bytes("NOTANIMAGEFILE", 14));
    const MemoryStream &source = session.source();
    EXPECT_FALSE(session.info());
    EXPECT_EQ(session.context().state, 2);
    EXPECT_EQ(session.context().decoder, nullptr);
    // One probe read of 8 and the step back, nothing else.
    ASSERT_EQ(source.calls().size(), 2u) << source.describeCalls();
    // The last two numbers are the stream position before and after the call: the read goes from 0
    // to 8, and the seek of -8 goes from 8 back to 0.
    EXPECT_EQ(source.calls()[0], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    EXPECT_EQ(source.calls()[1], (pvtest::CallRecord{Call::Seek, -8, 1, 0, 8, 0}));
}

TEST(DecoderApi, ShortStreamFailsAndStepsBackFromWhereItStarted) {
    // Seven bytes that begin with a known signature are still too few.
    MemoryStream source(Bytes("xxBMabcdefg", 11));
    // Starting at 4 of 11 bytes leaves 7, one fewer than the probe needs. The nonzero start also
    // tells a step back by the bytes obtained, 11 - 7 = 4, from a rewind to the beginning of the
    // stream.
    source.setPosition(4);
    DecodeSession session(source);
    EXPECT_FALSE(session.info());
    EXPECT_EQ(session.context().state, 2);
    EXPECT_EQ(source.position(), 4u);
    ASSERT_EQ(source.calls().size(), 2u);
    EXPECT_EQ(source.calls()[1], (pvtest::CallRecord{Call::Seek, -7, 1, 0, 11, 4}));
}

// The probe's eight bytes decide the decoder; the first matching signature wins
// and whatever follows a signature is not looked at. The decoders' own header
// checks fail on these bytes, but the decoder stays in the record until destroyed.
enum class Kind { None, Qbx, Png, Jpeg, Bmp, Gif };

// The bytes must number at least eight, because the test expects the probe's read to return all 8,
// and they must not form a header a decoder accepts, because it also expects the info call to
// fail.
struct ProbeCase {
    const char *name;
    std::vector<uint8_t> bytes;
    Kind kind;
};
// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as the type it prints.
void PrintTo(const ProbeCase &c, std::ostream *os) { *os << c.name; }

// Tells the decoder's kind from its dynamic type, not from anything it reports. None stands for
// three situations: no handle, a handle without a decoder, and a decoder that matches none of the
// casts. A new format therefore needs a cast here as well as a Kind.
Kind KindOf(const DecodeContext &context) {
    using namespace Pavo::Image;
    const DecoderHandle *handle = HandleOf(context);
    const BaseDecoder *base = handle != nullptr ? handle->decoder : nullptr;
    if (base == nullptr) return Kind::None;
    if (dynamic_cast<const QbxDecoder *>(base) != nullptr) return Kind::Qbx;
    if (dynamic_cast<const PngDecoder *>(base) != nullptr) return Kind::Png;
    if (dynamic_cast<const JpgDecoder *>(base) != nullptr) return Kind::Jpeg;
    if (dynamic_cast<const BmpDecoder *>(base) != nullptr) return Kind::Bmp;
    if (dynamic_cast<const GifDecoder *>(base) != nullptr) return Kind::Gif;
    return Kind::None;
}

const ProbeCase kProbeCases[] = {
    {"GifWithAnyVersionLetters", {'G', 'I', 'F', 0, 0xFF, 'x', 1, 2, 3}, Kind::Gif},
    {"GifFollowedByBmpSignature", {'G', 'I', 'F', 'B', 'M', 0, 0, 0}, Kind::Gif},
    {"BmpWhateverFollows", {'B', 'M', 0xFF, 0xD8, 0xFF, 'G', 'I', 'F'}, Kind::Bmp},
    {"JpegWhateverFollows", {0xFF, 0xD8, 0xFF, 'B', 'M', 0, 0, 0}, Kind::Jpeg},
    {"PngSignature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, Kind::Png},
    {"QbxFollowedByPngSignature",
     {'Q', 'B', 'X', 0, 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0},
     Kind::Qbx},
    // Near misses of every signature are not recognised.
    {"QbxWithoutItsZeroByte", {'Q', 'B', 'X', '1', 0, 0, 0, 0}, Kind::None},
    {"PngWithItsLastByteChanged", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, Kind::None},
    {"JpegWithoutItsThirdByte", {0xFF, 0xD8, 0xFE, 0, 0, 0, 0, 0}, Kind::None},
    {"LowerCaseBm", {'b', 'm', 0, 0, 0, 0, 0, 0}, Kind::None},
    {"GifWithItsThirdLetterChanged", {'G', 'I', 'G', 0, 0, 0, 0, 0}, Kind::None},
};

class DecoderProbe : public ::testing::TestWithParam<ProbeCase> {};

// Info fails for recognised and unrecognised bytes alike, so the result and state 2 can't tell the
// rows apart; only the decoder left in the record does. The call count is a lower bound because a
// chosen decoder may go on to read its header.
TEST_P(DecoderProbe, FirstMatchingSignatureChoosesTheDecoder) {
    DecodeSession session(GetParam().bytes);
    const MemoryStream &source = session.source();
    EXPECT_FALSE(session.info());
    EXPECT_EQ(session.context().state, 2);
    EXPECT_EQ(KindOf(session.context()), GetParam().kind);
    // The probe reads eight bytes and steps back before any decoder reads.
    ASSERT_GE(source.calls().size(), 2u);
    EXPECT_EQ(source.calls()[0], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    EXPECT_EQ(source.calls()[1], (pvtest::CallRecord{Call::Seek, -8, 1, 0, 8, 0}));
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Signatures, DecoderProbe, ::testing::ValuesIn(kProbeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DecoderApi, SecondInfoCallReadsNothing) {
    DecodeSession session(Bytes("NOTANIMAGEFILE", 14));
    // This first call is there only to bring the context to state 2. Its stream calls are then
    // dropped, so whatever is recorded afterwards belongs to the second call.
    session.info();
    session.source().clearCalls();
    EXPECT_FALSE(session.info());
    EXPECT_TRUE(session.source().calls().empty());
    EXPECT_EQ(session.context().state, 2);
}

TEST(DecoderApi, FrameRequestOutsideStateOneChangesNothing) {
    DecodeContext context;
    pvCreateDecoder(&context);
    uint8_t pixel[4];
    context.pixels = pixel;
    EXPECT_EQ(pvReadImageFrame(&context, 0), 0);
    EXPECT_EQ(context.state, 0);
    // State 2 is set by hand, with no earlier failure behind it, to check that the refusal leaves
    // this state as it found it too.
    context.state = 2;
    EXPECT_EQ(pvReadImageFrame(&context, 0), 0);
    EXPECT_EQ(context.state, 2);
}

TEST(DecoderApi, DestroyClearsTheRecordAndMarksItFailed) {
    DecodeContext context;
    pvCreateDecoder(&context);
    pvDestroyDecoder(&context);
    EXPECT_EQ(context.state, 2);
    // State is the one field expected to be nonzero after a destroy. Setting it to 0 lets a single
    // comparison with a zeroed record cover the rest.
    context.state = 0;
    DecodeContext zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

// The state table's rows that need a decoder that succeeds, walked on a tiny
// BMP: each case is a sequence of calls with the result and state after each.
enum class Op { Info, Frame, FrameWithoutPixels, FrameWithoutStream, Destroy };

struct Step {
    Op op;
    int32_t index;   // frame index for the frame calls
    int32_t result;  // expected result (Destroy: ignored)
    int32_t state;   // expected state afterwards
};

struct StateCase {
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const StateCase &c, std::ostream *os) { *os << c.name; }

// A frame index other than 0 fails the context: it goes to state 2, and even frame 0 is refused
// afterwards. A null pixel pointer or stream also returns 0 but keeps state 1, which the
// successful Frame step after it proves.
const StateCase kStateCases[] = {
    {"InfoAcceptedMovesToOne", {{Op::Info, 0, 1, 1}}},
    {"SecondInfoChangesNothing", {{Op::Info, 0, 1, 1}, {Op::Info, 0, 0, 1}, {Op::Frame, 0, 1, 1}}},
    {"FrameOneFailsThenFrameZeroFails", {{Op::Info, 0, 1, 1}, {Op::Frame, 1, 0, 2}, {Op::Frame, 0, 0, 2}}},
    {"NegativeFrameFails", {{Op::Info, 0, 1, 1}, {Op::Frame, -1, 0, 2}}},
    {"FrameZeroRepeats", {{Op::Info, 0, 1, 1}, {Op::Frame, 0, 1, 1}, {Op::Frame, 0, 1, 1}, {Op::Frame, 0, 1, 1}}},
    {"NullPixelsLeavesStateOne", {{Op::Info, 0, 1, 1}, {Op::FrameWithoutPixels, 0, 0, 1}, {Op::Frame, 0, 1, 1}}},
    {"NullStreamLeavesStateOne", {{Op::Info, 0, 1, 1}, {Op::FrameWithoutStream, 0, 0, 1}, {Op::Frame, 0, 1, 1}}},
    {"DestroyAfterSuccess", {{Op::Info, 0, 1, 1}, {Op::Frame, 0, 1, 1}, {Op::Destroy, 0, 0, 2}}},
    {"DestroyAfterInfo", {{Op::Info, 0, 1, 1}, {Op::Destroy, 0, 0, 2}}},
    {"NothingAfterDestroy", {{Op::Info, 0, 1, 1}, {Op::Destroy, 0, 0, 2}, {Op::Frame, 0, 0, 2}, {Op::Info, 0, 0, 2}}},
};

class DecoderStates : public ::testing::TestWithParam<StateCase> {};

// Runs all steps of a row on one session, so each step starts from the state the previous one
// left.
TEST_P(DecoderStates, FollowTheStateTable) {
    // A 2 x 1 top-down 24-bit picture: blue pixel, red pixel.
    pvtest::BmpLayout layout;
    layout.width = 2;
    // A negative height marks the rows as stored top-down; the info step expects it to be reported
    // as 1.
    layout.height = -1;
    layout.pixels = pvtest::StoredRows(24, {{0x0000FF, 0xFF0000}});
    DecodeSession session(pvtest::BuildBmp(layout));
    MemoryStream &source = session.source();
    DecodeContext &context = session.context();
    // One row of two pixels at 4 bytes each, which matches the pitch of 8 set below.
    uint8_t pixels[8] = {};
    // Once set, the frame steps stop filling in the host's fields, so later calls meet the record
    // exactly as the destroy left it.
    bool destroyed = false;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step &step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        const size_t readsBefore = source.count(Call::Read);
        int32_t result = 0;
        switch (step.op) {
            case Op::Info:
                result = pvReadImageInfo(&context);
                if (result == 1) {
                    EXPECT_EQ(context.width, 2);
                    EXPECT_EQ(context.height, 1);
                    EXPECT_NE(context.decoder, nullptr);
                } else {
                    // Refused at once: nothing is read.
                    EXPECT_EQ(source.count(Call::Read), readsBefore);
                }
                break;
            case Op::Frame:
            case Op::FrameWithoutPixels:
            case Op::FrameWithoutStream: {
                // Cleared before every request, so that a repeated frame has to write its pixels
                // again and can't pass on those of the step before.
                std::memset(pixels, 0, sizeof pixels);
                if (!destroyed) {
                    context.pixels = step.op == Op::FrameWithoutPixels ? nullptr : pixels;
                    context.pitch = 8;
                    context.stream = step.op == Op::FrameWithoutStream ? nullptr : source.stream();
                }
                result = pvReadImageFrame(&context, step.index);
                if (result == 1) {
                    // Blue, green, red, then an opaque alpha: 0x0000FF becomes FF 00 00 FF, and
                    // 0xFF0000 becomes 00 00 FF FF.
                    const uint8_t expected[8] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF};
                    EXPECT_EQ(std::memcmp(pixels, expected, sizeof pixels), 0);
                }
                // Puts the stream back after a step that set it to null, so the following steps
                // work on a complete record. The pixel pointer needs no such care, as each frame
                // step sets it anew.
                if (!destroyed) context.stream = source.stream();
                break;
            }
            case Op::Destroy: {
                session.destroy();
                destroyed = true;
                DecodeContext cleared;
                std::memset(&cleared, 0, sizeof cleared);
                // Everything but the state must be zero, including the size, pixel pointer, pitch
                // and stream that earlier steps filled in.
                cleared.state = 2;
                EXPECT_EQ(std::memcmp(&context, &cleared, sizeof context), 0);
                // A destroy gives no result, so the expected one is copied to let the shared check
                // below pass; the state is still compared.
                result = step.result;
                break;
            }
        }
        EXPECT_EQ(result, step.result);
        EXPECT_EQ(context.state, step.state);
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, DecoderStates, ::testing::ValuesIn(kStateCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
