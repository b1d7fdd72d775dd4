// BMP decoding at the four layouts users meet most and at 32 bits with bit
// fields in another order, against stb_image and against memcpy of the same
// number of output bytes (the physical limit), and BMP writing against memcpy
// of the file's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "codecs.h"
#include "harness.h"

namespace pvbench {
namespace {

void Poke32(Bytes &bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 32-bit top-down file with BI_BITFIELDS masks red, green, blue in the top
// three bytes behind the header: the same pixel bytes, read through the masks.
Bytes EncodeBmp32Bitfields(const Picture &picture) {
    Bytes out = EncodeBmp32TopDown(picture);
    constexpr size_t kHeaders = 54;
    const uint32_t masks[] = {0xFF000000, 0x00FF0000, 0x0000FF00};
    Bytes maskBytes(sizeof masks);
    for (size_t i = 0; i < 3; ++i) Poke32(maskBytes, 4 * i, masks[i]);
    out.insert(out.begin() + kHeaders, maskBytes.begin(), maskBytes.end());
    Poke32(out, 2, static_cast<uint32_t>(out.size()));      // bfSize
    Poke32(out, 10, static_cast<uint32_t>(kHeaders + 12));  // bfOffBits
    Poke32(out, 30, 3);                                     // biCompression: BI_BITFIELDS
    return out;
}

struct Layout {
    const char *name;
    Bytes (*encode)(const Picture &);
    bool photo;  // photographic content; palette layouts use the graphic
};

const Layout kLayouts[] = {
    {"24bit_bottomup", EncodeBmp24BottomUp, true},
    {"32bit_topdown", EncodeBmp32TopDown, true},
    {"bitfields_32bit", EncodeBmp32Bitfields, true},
    {"8bit_palette", EncodeBmp8, false},
    {"rle8", EncodeBmpRle8, false},
};

void AddDecodeGroup(const std::string &group, std::function<const Bytes &()> file, int32_t width, int32_t height) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
    AddCase(group, "pvimage", size, [file, pixels](std::string &) -> Operation {
        const Bytes &bytes = file();
        auto out = std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4);
        return [&bytes, out] { return PvDecode(bytes, *out); };
    });
    AddCase(group, "stb_image", size, [file](std::string &why) -> Operation { return StbCase(file(), why); });
    AddCase(group, "memcpy", size, [pixels](std::string &) -> Operation {
        auto from = std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4, 0x5A);
        auto to = std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4);
        return [from, to] {
            std::memcpy(to->data(), from->data(), from->size());
            benchmark::DoNotOptimize(to->data());
            return true;
        };
    });
}

}  // namespace

void RegisterBmp() {
    for (const Layout &layout : kLayouts) {
        for (int32_t side : Sides()) {
            const std::string key = std::string("bmp_") + layout.name + "_" + std::to_string(side);
            auto file = [layout, side, key]() -> const Bytes & {
                return Cached(key, [&] { return layout.encode(layout.photo ? PhotoOf(side) : GraphicOf(side)); });
            };
            AddDecodeGroup(std::string("BmpDecode/") + layout.name + "/" + SizeLabel(side, side), file, side, side);
        }
    }

    // Real files: the larger good files of the BMP suite.
    ForEachCorpusFile({"bmp/bmpsuite/g/rgb24.bmp", "bmp/bmpsuite/g/rgb32.bmp", "bmp/bmpsuite/g/rgb32bf.bmp",
                       "bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8rle.bmp"},
                      [](const std::filesystem::path &path, const Bytes &bytes) {
                          int32_t width = 0, height = 0;
                          if (!PvProbe(bytes, width, height)) return;
                          AddDecodeGroup(
                              "BmpDecode/corpus:" + path.filename().string(),
                              [&bytes]() -> const Bytes & { return bytes; }, width, height);
                      });

    // Writing: the file is the 54 header bytes and the rows as they lie.
    for (int32_t side : Sides()) {
        const std::string group = "BmpEncode/" + SizeLabel(side, side);
        const int64_t pixels = static_cast<int64_t>(side) * side;
        auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
        AddCase(group, "pvimage", size, [side](std::string &why) -> Operation {
            const Picture &picture = PhotoOf(side);
            auto out = std::make_shared<Bytes>();
            out->reserve(picture.bgra.size() + 54);
            if (!PvEncode(3, picture, *out)) {
                why = "the library does not write BMP yet";
                return {};
            }
            return [&picture, out] { return PvEncode(3, picture, *out); };
        });
        AddCase(group, "memcpy", size, [pixels](std::string &) -> Operation {
            auto from = std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4 + 54, 0x5A);
            auto to = std::make_shared<Bytes>(from->size());
            return [from, to] {
                std::memcpy(to->data(), from->data(), from->size());
                benchmark::DoNotOptimize(to->data());
                return true;
            };
        });
    }
}

}  // namespace pvbench
