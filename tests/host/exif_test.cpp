// EXIF blocks: the orientation tag of the first directory, read only within the block's bytes.
#include "exif.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An APP1 body: "Exif\0\0", a TIFF header in either byte order and a first
// directory of one entry (tag, type, count, value).
std::vector<uint8_t> ExifBody(bool big, uint16_t tag, uint16_t type, uint32_t count, uint16_t value) {
    std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint32_t v) {
        if (big)
            body.insert(body.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        else
            body.insert(body.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    auto put32 = [&](uint32_t v) {
        if (big) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    body.insert(body.end(), big ? std::initializer_list<uint8_t>{'M', 'M', 0, 42}
                                : std::initializer_list<uint8_t>{'I', 'I', 42, 0});
    put32(8);
    put16(1);
    put16(tag);
    put16(type);
    put32(count);
    put16(value);
    put16(0);
    put32(0);  // no next directory
    return body;
}

TEST(ExifOrientation, ReadsTheTagInEitherByteOrder) {
    for (const bool big : {false, true}) {
        for (uint16_t value = 1; value <= 8; ++value) {
            const std::vector<uint8_t> body = ExifBody(big, 0x0112, 3, 1, value);
            EXPECT_EQ(pvhost::ExifOrientation(body.data(), body.size()), value) << big;
        }
    }
}

TEST(ExifOrientation, AnythingElseIsNoOrientation) {
    struct Case {
        const char *what;
        std::vector<uint8_t> body;
    };
    std::vector<uint8_t> notExif = ExifBody(false, 0x0112, 3, 1, 6);
    notExif[0] = 'X';
    std::vector<uint8_t> farDirectory = ExifBody(true, 0x0112, 3, 1, 6);
    farDirectory[13] = 200;  // the directory's offset points past the end
    std::vector<uint8_t> manyEntries = ExifBody(false, 0x0100, 3, 1, 6);
    manyEntries[14] = 0xFF;  // 255 entries claimed, one there
    const Case cases[] = {
        {"another tag", ExifBody(false, 0x0100, 3, 1, 6)},
        {"value 0", ExifBody(false, 0x0112, 3, 1, 0)},
        {"value 9", ExifBody(true, 0x0112, 3, 1, 9)},
        {"a long", ExifBody(false, 0x0112, 4, 1, 6)},
        {"two values", ExifBody(false, 0x0112, 3, 2, 6)},
        {"not EXIF", notExif},
        {"directory outside", farDirectory},
        {"entries beyond the end", manyEntries},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pvhost::ExifOrientation(c.body.data(), c.body.size()), 0) << c.what;
    }
    // Every cut of a sound block reads inside the bytes it has: the tag
    // counts once its whole entry is there.
    const std::vector<uint8_t> sound = ExifBody(true, 0x0112, 3, 1, 6);
    const size_t entryEnd = 6 + 8 + 2 + 12;
    for (size_t size = 0; size < sound.size(); ++size) {
        const std::vector<uint8_t> cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(pvhost::ExifOrientation(cut.data(), cut.size()), size < entryEnd ? 0 : 6) << size;
    }
}

}  // namespace
