// Decoding through streams that fail: cut short, delivering small pieces,
// failing from a position, refusing seeks, with decode options and without;
// and writing through streams whose writes fall short. Every run must end with
// a clean result and a context that can be destroyed; the sanitizer builds and
// the leak checker do the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/decode.h"
#include "support/decode_session.h"
#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/sample_images.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pvtest::Decoded;
using pvtest::DecodeSession;
using pvtest::EncodeSession;
using pvtest::MemoryStream;

struct Sample {
    std::string name;
    Bytes bytes;
};

// Files above this, or pictures above kMaxPixels, are left out of the sweeps:
// each is decoded some fifty times.
constexpr size_t kMaxFileBytes = 256 * 1024;
constexpr int64_t kMaxPixels = 1 << 20;
// Files taken from each corpus folder unless PVIMAGE_FAULT_ALL is set.
constexpr size_t kPerFolder = 4;

// Reads the header, sets `options` when given (a refusal leaves the frame at
// its full size) and reads frame 0 (and frame 1 of an animation) from
// `source`, checks the state machine at every step, destroys the context and
// checks that it is cleared. The outcome carries the results and the frame
// size, no pixels.
Decoded DecodeThrough(MemoryStream &source, const DecodeOptions *options = nullptr) {
    Decoded out;
    DecodeSession session(source);
    const DecodeContext &context = session.context();
    out.infoOk = session.info();
    EXPECT_EQ(context.state, out.infoOk ? 1 : 2);
    if (out.infoOk) {
        if (options != nullptr) {
            DecodeOptions record = *options;
            out.optionsOk = session.options(record);
            EXPECT_EQ(context.state, 1);
        }
        out.width = context.width;
        out.height = context.height;
        if (session.sizeInLimits() && static_cast<int64_t>(context.width) * context.height <= 4 * kMaxPixels) {
            session.allocate();
            out.frameOk = session.frame(0);
            EXPECT_EQ(context.state, out.frameOk ? 1 : 2);
            if (out.frameOk && context.frameCount > 1) {
                const bool again = session.frame(1);
                EXPECT_EQ(context.state, again ? 1 : 2);
            }
        }
    }
    session.destroy();
    DecodeContext cleared;
    std::memset(&cleared, 0, sizeof cleared);
    cleared.state = 2;
    EXPECT_EQ(std::memcmp(&context, &cleared, sizeof context), 0);
    return out;
}

// The project's own images, made in code.
std::vector<Sample> OwnSamples() {
    std::vector<Sample> samples;
    for (pvtest::NamedImage &image : pvtest::SampleImages()) samples.push_back({image.name, std::move(image.bytes)});
    return samples;
}

// A few files from every corpus folder (all of them with PVIMAGE_FAULT_ALL),
// spread evenly over each folder's sorted list.
std::vector<Sample> CorpusSamples() {
    std::vector<Sample> samples;
    const auto dir = pvtest::CorpusDir();
    if (dir.empty()) return samples;
    const bool all = std::getenv("PVIMAGE_FAULT_ALL") != nullptr;
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> byFolder;
    for (const auto &file : pvtest::FilesBelow(dir, {".bmp", ".gif", ".png", ".jpg", ".jpeg", ".mpo"})) {
        std::error_code error;
        if (std::filesystem::file_size(file, error) <= kMaxFileBytes) byFolder[file.parent_path()].push_back(file);
    }
    for (const auto &[folder, files] : byFolder) {
        const size_t take = all ? files.size() : std::min(files.size(), kPerFolder);
        for (size_t i = 0; i < take; ++i) {
            const auto &file = files[i * files.size() / take];
            samples.push_back({std::filesystem::relative(file, dir).string(), pvtest::ReadFile(file)});
        }
    }
    return samples;
}

// Positions worth cutting at: every one of the first 64 bytes (signatures and
// headers), then 32 spread over the rest, and the last few.
std::vector<uint32_t> CutPositions(size_t size) {
    std::vector<uint32_t> cuts;
    for (uint32_t p = 0; p < 64 && p < size; ++p) cuts.push_back(p);
    for (uint32_t i = 1; i < 32; ++i) cuts.push_back(static_cast<uint32_t>(size * i / 32));
    for (uint32_t back = 1; back <= 3 && back <= size; ++back) cuts.push_back(static_cast<uint32_t>(size - back));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// One way of decoding a sample, and how it decodes from the whole stream.
struct Request {
    std::optional<DecodeOptions> options;
    Decoded whole;

    const DecodeOptions *record() const { return options ? &*options : nullptr; }
};

// The samples with their requests, made once per process and only when a
// test asks (one test per fault kind, each walking every sample, keeps the
// suite to a handful of processes). Every sample is decoded without options;
// one whose whole decode takes a scale (a JPEG, bare or in a container) also
// with options, at 1/2, 1/4 or 1/8 and with either DCT in turn.
struct Baselined {
    Sample sample;
    std::vector<Request> requests;
};

DecodeOptions OptionsInTurn(size_t index) {
    static constexpr int32_t kScales[] = {2, 4, 8};
    return pvtest::MakeDecodeOptions(kScales[index % 3], index % 2 == 0 ? PV_DCT_ACCURATE : PV_DCT_FAST);
}

const std::vector<Baselined> &Samples() {
    static const std::vector<Baselined> samples = [] {
        std::vector<Baselined> out;
        std::vector<Sample> all = OwnSamples();
        for (Sample &sample : CorpusSamples()) all.push_back(std::move(sample));
        size_t scaled = 0;
        for (Sample &sample : all) {
            MemoryStream whole(sample.bytes);
            const Decoded outcome = DecodeThrough(whole);
            // Pictures too large for some fifty decodes each are left out.
            if (outcome.infoOk && static_cast<int64_t>(outcome.width) * outcome.height > kMaxPixels) continue;
            Baselined baselined{std::move(sample), {{std::nullopt, outcome}}};
            const DecodeOptions options = OptionsInTurn(scaled);
            MemoryStream again(baselined.sample.bytes);
            const Decoded withOptions = DecodeThrough(again, &options);
            if (withOptions.optionsOk) {
                baselined.requests.push_back({options, withOptions});
                ++scaled;
            }
            out.push_back(std::move(baselined));
        }
        return out;
    }();
    return samples;
}

// A successful header read on a damaged stream sees the same header bytes as
// on the whole one, so it reports the same size.
void ExpectSameSize(const Decoded &outcome, const Decoded &whole, const std::string &how) {
    if (outcome.infoOk && whole.infoOk) {
        EXPECT_EQ(outcome.width, whole.width) << how;
        EXPECT_EQ(outcome.height, whole.height) << how;
    }
}

std::string Named(const Request &request, const std::string &how) {
    return (request.options ? "with options, " : "") + how;
}

TEST(StreamFaults, StreamCutShortEndsCleanly) {
    size_t withOptions = 0;
    for (const Baselined &s : Samples()) {
        SCOPED_TRACE(s.sample.name);
        const Bytes &bytes = s.sample.bytes;
        for (const Request &request : s.requests) {
            if (request.options) ++withOptions;
            for (uint32_t cut : CutPositions(bytes.size())) {
                MemoryStream source(Bytes(bytes.begin(), bytes.begin() + cut));
                ExpectSameSize(DecodeThrough(source, request.record()), request.whole,
                               Named(request, "cut at " + std::to_string(cut)));
            }
        }
    }
    // The JPEG samples, bare and in containers.
    EXPECT_GT(withOptions, 0u);
}

TEST(StreamFaults, ReadsFailingFromAPositionEndCleanly) {
    for (const Baselined &s : Samples()) {
        SCOPED_TRACE(s.sample.name);
        const Bytes &bytes = s.sample.bytes;
        for (const Request &request : s.requests) {
            for (uint32_t cut : CutPositions(bytes.size())) {
                MemoryStream source(bytes);
                source.truncateReadsAt(cut);
                ExpectSameSize(DecodeThrough(source, request.record()), request.whole,
                               Named(request, "reads fail from " + std::to_string(cut)));
            }
        }
    }
}

TEST(StreamFaults, SmallPieceReadsEndCleanly) {
    for (const Baselined &s : Samples()) {
        SCOPED_TRACE(s.sample.name);
        for (const Request &request : s.requests) {
            for (uint32_t piece : {1u, 2u, 3u, 7u, 61u}) {
                MemoryStream source(s.sample.bytes);
                source.limitReadChunk(piece);
                ExpectSameSize(DecodeThrough(source, request.record()), request.whole,
                               Named(request, "pieces of " + std::to_string(piece)));
            }
        }
    }
}

TEST(StreamFaults, RefusedSeeksEndCleanly) {
    for (const Baselined &s : Samples()) {
        SCOPED_TRACE(s.sample.name);
        for (const Request &request : s.requests) {
            MemoryStream source(s.sample.bytes);
            source.refuseSeeks();
            DecodeThrough(source, request.record());
            MemoryStream pieces(s.sample.bytes);
            pieces.refuseSeeks();
            pieces.limitReadChunk(5);
            pieces.truncateReadsAt(static_cast<uint32_t>(s.sample.bytes.size() / 2));
            DecodeThrough(pieces, request.record());
        }
    }
}

// Loads an animation from `source`, plays a little of it and releases it.
void PlayThrough(MemoryStream &source) {
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    if (anim == nullptr) return;
    int32_t width = 0, height = 0;
    if (pvGetAnimSize(anim, &width, &height) && static_cast<int64_t>(width) * height <= kMaxPixels) {
        Bytes buffer(static_cast<size_t>(width) * height * 4);
        for (uint32_t time : {0u, 15u, 40u, 5u, 1000u}) pvUpdateAnim(anim, time, buffer.data(), width * 4);
        SetAnimCurrFrame(anim, 2, buffer.data(), width * 4);
        SetAnimCurrFrame(anim, 0, buffer.data(), width * 4);
    }
    EXPECT_TRUE(pvReleaseAnim(anim));
}

TEST(StreamFaults, AnimationThroughFaultyStreamsEndsCleanly) {
    for (const Baselined &s : Samples()) {
        const Bytes &bytes = s.sample.bytes;
        if (bytes.size() < 3 || std::memcmp(bytes.data(), "GIF", 3) != 0) continue;
        SCOPED_TRACE(s.sample.name);
        for (uint32_t cut : CutPositions(bytes.size())) {
            MemoryStream shorter(Bytes(bytes.begin(), bytes.begin() + cut));
            PlayThrough(shorter);
            MemoryStream failing(bytes);
            failing.truncateReadsAt(cut);
            PlayThrough(failing);
        }
        for (uint32_t piece : {1u, 3u, 61u}) {
            MemoryStream pieces(bytes);
            pieces.limitReadChunk(piece);
            PlayThrough(pieces);
        }
        MemoryStream stuck(bytes);
        stuck.refuseSeeks();
        PlayThrough(stuck);
    }
}

// --- writers -----------------------------------------------------------------

struct WriteCase {
    int32_t kind;
    bool wrapped;
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << "kind " << c.kind << (c.wrapped ? " wrapped" : ""); }

class WriteFaults : public ::testing::TestWithParam<WriteCase> {};

// Writes a 13 x 9 picture through a stream that stores at most `budget` bytes
// and then reports short counts.
// `asked` receives the bytes offered to the stream in all: with a container,
// more than the file's size, since its header is written twice.
// `calls` receives the stream-call record.
int32_t WriteWithBudget(const WriteCase &c, uint32_t budget, Bytes *written, uint64_t *asked = nullptr,
                        std::vector<pvtest::CallRecord> *calls = nullptr) {
    const Bytes pixels(13 * 9 * 4, 0x5A);
    QbxInfo qbx;
    std::memset(&qbx, 0, sizeof qbx);
    qbx.nineTop = 3;
    MemoryStream out;
    out.limitWrites(budget);
    int32_t result = 0;
    {
        EncodeSession session(out, c.kind);
        result = session.image(pixels, 13, 9).raw(pixels).container(c.wrapped ? &qbx : nullptr).write();
        EXPECT_EQ(session.context().stream, out.stream());
    }
    if (written != nullptr) *written = out.data();
    if (calls != nullptr) *calls = out.calls();
    if (asked != nullptr) {
        *asked = 0;
        for (const pvtest::CallRecord &call : out.calls()) {
            if (call.call == pvtest::Call::Write) *asked += static_cast<uint64_t>(call.arg1);
        }
    }
    return result;
}

// A full disk (budget 0) and a stream that stores only part: every kind, bare
// and inside a container, reports failure unless every byte it offered was
// stored, and offers nothing after the first write that came up short.
TEST_P(WriteFaults, RequestFailsUnlessEveryByteWasStored) {
    const WriteCase c = GetParam();
    Bytes full;
    uint64_t asked = 0;
    ASSERT_EQ(WriteWithBudget(c, UINT32_MAX, &full, &asked), 1);
    const uint32_t size = static_cast<uint32_t>(asked);
    for (uint32_t budget : {0u, 1u, 8u, 20u, 33u, 54u, 60u, size / 2, size - 21, size - 1, size}) {
        Bytes written;
        std::vector<pvtest::CallRecord> calls;
        const int32_t result = WriteWithBudget(c, budget, &written, nullptr, &calls);
        EXPECT_EQ(result, budget < size ? 0 : 1) << "budget " << budget;
        EXPECT_LE(written.size(), budget);
        size_t writes = 0;
        size_t shortAt = SIZE_MAX;
        std::string record;
        for (const pvtest::CallRecord &call : calls) {
            record += pvtest::ToString(call) + "\n";
            if (call.call != pvtest::Call::Write) continue;
            if (shortAt == SIZE_MAX && call.result != call.arg1) shortAt = writes;
            ++writes;
        }
        if (budget < size) {
            EXPECT_EQ(shortAt + 1, writes) << "budget " << budget << "\n" << record;
        }
        // Whatever reached the stream is a prefix of the whole file, except
        // the container header's data offset (bytes 16 to 19), which is
        // patched last and so is lost first.
        for (size_t i = 0; i < written.size(); ++i) {
            if (c.wrapped && i >= 16 && i < 20) continue;
            ASSERT_EQ(written[i], full[i]) << "byte " << i << ", budget " << budget;
        }
        // And decoding what was written ends cleanly.
        MemoryStream back(written);
        DecodeThrough(back);
    }
}

std::string WriteCaseName(const ::testing::TestParamInfo<WriteCase> &info) {
    static const char *const kNames[] = {"Raw", "Jpeg", "Png", "Bmp"};
    return std::string(kNames[info.param.kind]) + (info.param.wrapped ? "InContainer" : "Bare");
}

INSTANTIATE_TEST_SUITE_P(AllKinds, WriteFaults,
                         ::testing::Values(WriteCase{PV_KIND_RAW, false}, WriteCase{PV_KIND_JPEG, false},
                                           WriteCase{PV_KIND_PNG, false}, WriteCase{PV_KIND_BMP, false},
                                           WriteCase{PV_KIND_RAW, true}, WriteCase{PV_KIND_JPEG, true},
                                           WriteCase{PV_KIND_PNG, true}, WriteCase{PV_KIND_BMP, true}),
                         WriteCaseName);

}  // namespace
