// A Windows host as the library's users write one: it loads pvimage.dll at run
// time, finds each function by its exported name and calls it through a plain
// function pointer (the C calling convention), with the records and stream
// callbacks laid out by the public header. It encodes a small BMP held in
// memory (the raw-copy kind) and decodes the copy, writes the pixels as PNG,
// BMP and JPEG and decodes those (the JPEG also at half size), and plays a
// two-frame GIF.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pvimage.h"
#include "support/bmp_header.h"

namespace {

// Types taken from the header's declarations, so a signature change shows
// up here; decltype does not reference the imported functions themselves.
struct Library {
    decltype(&pvCreateDecoder) createDecoder = nullptr;
    decltype(&pvReadImageInfo) readImageInfo = nullptr;
    decltype(&pvReadImageFrame) readImageFrame = nullptr;
    decltype(&pvDestroyDecoder) destroyDecoder = nullptr;
    decltype(&pvSetDecodeOptions) setDecodeOptions = nullptr;
    decltype(&pvCreateEncoder) createEncoder = nullptr;
    decltype(&pvWriteImageFrame) writeImageFrame = nullptr;
    decltype(&pvDestroyEncoder) destroyEncoder = nullptr;
    decltype(&pvCreateAnim) createAnim = nullptr;
    decltype(&pvReleaseAnim) releaseAnim = nullptr;
    decltype(&pvGetAnimSize) getAnimSize = nullptr;
    decltype(&pvGetAnimLength) getAnimLength = nullptr;
    decltype(&pvSetAnimLoop) setAnimLoop = nullptr;
    decltype(&pvGetAnimFrameCount) getAnimFrameCount = nullptr;
    decltype(&pvGetAnimKeyFrameTime) getAnimKeyFrameTime = nullptr;
    decltype(&pvUpdateAnim) updateAnim = nullptr;
    decltype(&SetAnimCurrFrame) setAnimCurrFrame = nullptr;
    decltype(&GetAnimCurrFrame) getAnimCurrFrame = nullptr;
};

template <class Function>
bool Resolve(HMODULE module, const char *name, Function &function) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        std::fprintf(stderr, "GetProcAddress(\"%s\") failed (error %lu)\n", name, GetLastError());
        return false;
    }
    // FARPROC to a typed function pointer: the usual cast for GetProcAddress.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return true;
}

// The host's stream: a growable byte buffer with a position.
struct Memory {
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
};

int32_t MemoryRead(void *user, void *buffer, int32_t count) {
    Memory &m = *static_cast<Memory *>(user);
    if (count <= 0 || m.position >= m.bytes.size()) return 0;
    size_t n = m.bytes.size() - m.position;
    if (static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
    std::memcpy(buffer, m.bytes.data() + m.position, n);
    m.position += static_cast<uint32_t>(n);
    return static_cast<int32_t>(n);
}

int32_t MemoryWrite(void *user, const void *buffer, int32_t count) {
    Memory &m = *static_cast<Memory *>(user);
    if (count <= 0) return 0;
    const uint8_t *from = static_cast<const uint8_t *>(buffer);
    size_t end = static_cast<size_t>(m.position) + static_cast<size_t>(count);
    if (m.bytes.size() < end) m.bytes.resize(end);
    std::memcpy(m.bytes.data() + m.position, from, static_cast<size_t>(count));
    m.position = static_cast<uint32_t>(end);
    return count;
}

uint32_t MemoryTell(void *user) { return static_cast<Memory *>(user)->position; }

int32_t MemorySeek(void *user, int32_t offset, int32_t origin) {
    Memory &m = *static_cast<Memory *>(user);
    int64_t target = origin == 0 ? offset : static_cast<int64_t>(m.position) + offset;
    if (target < 0 || target > static_cast<int64_t>(m.bytes.size())) return -1;
    m.position = static_cast<uint32_t>(target);
    return 0;
}

// A 3 x 2 image, 24 bits per pixel, rows stored bottom-up and padded to four
// bytes. kPixels is the top row first, in BGRA order as the decoder delivers it.
constexpr int32_t kWidth = 3;
constexpr int32_t kHeight = 2;
const uint8_t kPixels[kHeight][kWidth * 4] = {
    {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF},
    {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF},
};

std::vector<uint8_t> TinyBmp() {
    const uint32_t rowSize = (kWidth * 3 + 3) & ~3u;
    const uint32_t dataSize = rowSize * kHeight;
    pvtest::BmpHeaders headers;
    headers.fileSize = pvtest::kBmpHeadersSize + dataSize;
    headers.width = kWidth;
    headers.height = kHeight;  // positive: bottom-up
    headers.imageSize = dataSize;
    std::vector<uint8_t> out;
    pvtest::PutBmpHeaders(out, headers);
    for (int32_t row = kHeight - 1; row >= 0; --row) {
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) out.push_back(kPixels[row][x * 4 + c]);
        }
        for (uint32_t pad = kWidth * 3; pad < rowSize; ++pad) out.push_back(0);
    }
    return out;
}

// Two 1 x 1 frames, shown for 10 and 20 hundredths of a second, drawn with
// colours 0 and 1 of a two-colour table. Each image is the LZW codes clear,
// index, end of information in 3 bits each.
const uint8_t kTwoFrameGif[] = {
    'G',  'I',  'F',  '8',  '9',  'a',  1, 0, 1, 0, 0x80, 0, 0,              // screen 1 x 1, global table of 2
    0x30, 0x20, 0x10, 0x60, 0x50, 0x40,                                      // colours 0 and 1 (RGB)
    0x21, 0xF9, 4,    0,    10,   0,    0, 0,                                // graphic control: delay 10
    0x2C, 0,    0,    0,    0,    1,    0, 1, 0, 0, 2,    2, 0x44, 0x01, 0,  // image: index 0
    0x21, 0xF9, 4,    0,    20,   0,    0, 0,                                // graphic control: delay 20
    0x2C, 0,    0,    0,    0,    1,    0, 1, 0, 0, 2,    2, 0x4C, 0x01, 0,  // image: index 1
    0x3B,                                                                    // trailer
};
const uint8_t kFrame0[4] = {0x10, 0x20, 0x30, 0xFF};
const uint8_t kFrame1[4] = {0x40, 0x50, 0x60, 0xFF};

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            return false;                                                           \
        }                                                                           \
    } while (0)

bool EncodeRawCopy(const Library &pv, const std::vector<uint8_t> &source, Memory &out) {
    ImageStream stream = {MemoryRead, MemoryWrite, MemoryTell, MemorySeek, nullptr, &out};
    EncodeContext encode;
    CHECK(pv.createEncoder(&encode) == 1);
    encode.stream = &stream;
    encode.kind = 0;
    encode.rawData = source.data();
    encode.rawSize = static_cast<int32_t>(source.size());
    CHECK(pv.writeImageFrame(&encode) == 1);
    pv.destroyEncoder(&encode);
    CHECK(encode.stream == nullptr);
    CHECK(out.bytes == source);
    return true;
}

// Decodes frame 0 of the image in `in` and compares it with kPixels; for a
// lossy format only the size and the opaque alpha, also at half size with the
// accurate DCT (3 x 2 pixels give a frame of 2 x 1).
enum class Compare { Exact, SizeOnly, HalfSizeOnly };

bool DecodeMatches(const Library &pv, Memory &in, Compare compare = Compare::Exact) {
    in.position = 0;
    ImageStream stream = {MemoryRead, MemoryWrite, MemoryTell, MemorySeek, nullptr, &in};
    DecodeContext decode;
    CHECK(pv.createDecoder(&decode) == 1);
    decode.stream = &stream;
    CHECK(pv.readImageInfo(&decode) == 1);
    CHECK(decode.state == 1);
    CHECK(decode.width == kWidth);
    CHECK(decode.height == kHeight);
    if (compare == Compare::HalfSizeOnly) {
        DecodeOptions options;
        std::memset(&options, 0, sizeof options);
        options.structSize = sizeof options;
        options.scaleDenominator = 2;
        options.dct = PV_DCT_ACCURATE;
        CHECK(pv.setDecodeOptions(&decode, &options) == 1);
        CHECK(options.frameWidth == 2 && options.frameHeight == 1);
        decode.width = options.frameWidth;
        decode.height = options.frameHeight;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(decode.width) * 4 * decode.height, 0xCD);
    decode.pixels = pixels.data();
    decode.pitch = decode.width * 4;
    CHECK(pv.readImageFrame(&decode, 0) == 1);
    if (compare == Compare::Exact) {
        CHECK(std::memcmp(pixels.data(), kPixels, pixels.size()) == 0);
    } else {
        for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) CHECK(pixels[alpha] == 0xFF);
    }
    pv.destroyDecoder(&decode);
    CHECK(decode.decoder == nullptr);
    CHECK(decode.state == 2);
    return true;
}

// Writes kPixels as `kind` into `out`.
bool EncodePixels(const Library &pv, int32_t kind, Memory &out) {
    ImageStream stream = {MemoryRead, MemoryWrite, MemoryTell, MemorySeek, nullptr, &out};
    EncodeContext encode;
    CHECK(pv.createEncoder(&encode) == 1);
    encode.stream = &stream;
    encode.kind = kind;
    encode.width = kWidth;
    encode.height = kHeight;
    encode.pixels = &kPixels[0][0];
    encode.pitch = kWidth * 4;
    CHECK(pv.writeImageFrame(&encode) == 1);
    pv.destroyEncoder(&encode);
    CHECK(!out.bytes.empty());
    return true;
}

// Plays the two-frame GIF through the ten animation functions.
bool PlayTwoFrameGif(const Library &pv) {
    Memory in;
    in.bytes.assign(kTwoFrameGif, kTwoFrameGif + sizeof kTwoFrameGif);
    ImageStream stream = {MemoryRead, MemoryWrite, MemoryTell, MemorySeek, nullptr, &in};
    PvAnimation *anim = pv.createAnim(&stream, false);
    CHECK(anim != nullptr);
    int32_t width = 0;
    int32_t height = 0;
    CHECK(pv.getAnimSize(anim, &width, &height));
    CHECK(width == 1 && height == 1);
    CHECK(pv.getAnimFrameCount(anim) == 2);
    CHECK(pv.getAnimLength(anim) == 30);
    uint32_t times[2] = {99, 99};
    CHECK(pv.getAnimKeyFrameTime(anim, times, 0, 2));
    CHECK(times[0] == 0 && times[1] == 10);
    CHECK(pv.getAnimCurrFrame(anim) == -1);

    uint8_t pixel[4] = {};
    CHECK(pv.setAnimCurrFrame(anim, 1, pixel, 4));
    CHECK(std::memcmp(pixel, kFrame1, 4) == 0);
    CHECK(pv.getAnimCurrFrame(anim) == 1);
    // Time 5 falls in frame 0: the stream is read again from its start.
    CHECK(pv.updateAnim(anim, 5, pixel, 4));
    CHECK(std::memcmp(pixel, kFrame0, 4) == 0);
    CHECK(pv.getAnimCurrFrame(anim) == 0);
    CHECK(pv.setAnimLoop(anim, true));
    CHECK(pv.releaseAnim(anim));

    // Results for a null handle, as a host checking its calls would see them.
    CHECK(!pv.releaseAnim(nullptr));
    CHECK(pv.getAnimCurrFrame(nullptr) == 0);
    return true;
}

}  // namespace

int main() {
    // Found beside this program, as a host finds the DLL it ships with.
    HMODULE module = LoadLibraryA("pvimage.dll");
    if (module == nullptr) {
        std::fprintf(stderr, "LoadLibrary(\"pvimage.dll\") failed (error %lu)\n", GetLastError());
        return 1;
    }
    Library pv;
    bool ok =
        Resolve(module, "pvCreateDecoder", pv.createDecoder) && Resolve(module, "pvReadImageInfo", pv.readImageInfo) &&
        Resolve(module, "pvReadImageFrame", pv.readImageFrame) &&
        Resolve(module, "pvDestroyDecoder", pv.destroyDecoder) &&
        Resolve(module, "pvSetDecodeOptions", pv.setDecodeOptions) &&
        Resolve(module, "pvCreateEncoder", pv.createEncoder) &&
        Resolve(module, "pvWriteImageFrame", pv.writeImageFrame) &&
        Resolve(module, "pvDestroyEncoder", pv.destroyEncoder) && Resolve(module, "pvCreateAnim", pv.createAnim) &&
        Resolve(module, "pvReleaseAnim", pv.releaseAnim) && Resolve(module, "pvGetAnimSize", pv.getAnimSize) &&
        Resolve(module, "pvGetAnimLength", pv.getAnimLength) && Resolve(module, "pvSetAnimLoop", pv.setAnimLoop) &&
        Resolve(module, "pvGetAnimFrameCount", pv.getAnimFrameCount) &&
        Resolve(module, "pvGetAnimKeyFrameTime", pv.getAnimKeyFrameTime) &&
        Resolve(module, "pvUpdateAnim", pv.updateAnim) && Resolve(module, "SetAnimCurrFrame", pv.setAnimCurrFrame) &&
        Resolve(module, "GetAnimCurrFrame", pv.getAnimCurrFrame);

    // A BMP copied through the raw kind decodes to the pixels it was made of.
    Memory copied;
    ok = ok && EncodeRawCopy(pv, TinyBmp(), copied);
    ok = ok && DecodeMatches(pv, copied);

    // The same pixels written as PNG and as BMP decode unchanged, and as JPEG
    // to an image of the same size.
    constexpr int32_t kJpeg = 1;
    constexpr int32_t kPng = 2;
    constexpr int32_t kBmp = 3;
    Memory png;
    ok = ok && EncodePixels(pv, kPng, png);
    ok = ok && DecodeMatches(pv, png);
    Memory bmp;
    ok = ok && EncodePixels(pv, kBmp, bmp);
    ok = ok && DecodeMatches(pv, bmp);
    Memory jpeg;
    ok = ok && EncodePixels(pv, kJpeg, jpeg);
    ok = ok && DecodeMatches(pv, jpeg, Compare::SizeOnly);
    ok = ok && DecodeMatches(pv, jpeg, Compare::HalfSizeOnly);

    ok = ok && PlayTwoFrameGif(pv);

    // Unloading does no work of the library's own; it must simply succeed.
    if (!FreeLibrary(module)) ok = false;
    std::puts(ok ? "dll host: all checks passed" : "dll host: FAILED");
    return ok ? 0 : 1;
}
