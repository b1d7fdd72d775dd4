/*
 * Reads the basic facts of an ICC profile from a caller's buffer, without changing it.
 * ReadIccFacts goes from the fixed header to the tag table, and at the first contradiction it puts
 * a reason into damage and returns what it has gathered so far. A 'desc' entry passes through
 * DescriptionText, which picks a decoder by the type stored in the tag itself, and then through
 * Shown, which fits the text to one line. Be32 and Be16 check no bounds, so their callers must
 * establish the range first.
 */
#include "icc_profile.h"

#include <cstring>

#include "display_text.h"

namespace pvhost {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagEntrySize = 12;  // signature, offset, size
// A description longer than this is cut: info shows a line, not a page.
constexpr size_t kMaxDescription = 200;

// Big-endian whatever the machine's own order is. The top byte is widened to unsigned before its
// shift, because 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t Be16(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// IccFacts::rgb() and grey() compare with the exact words returned here, so both places must
// change together.
std::string ColourSpaceName(const uint8_t *signature) {
    if (std::memcmp(signature, "RGB ", 4) == 0) return "RGB";
    if (std::memcmp(signature, "GRAY", 4) == 0) return "grey";
    if (std::memcmp(signature, "CMYK", 4) == 0) return "CMYK";
    return Printable(signature, 4);
}

// UTF-16BE text to UTF-8; a lone surrogate becomes U+FFFD.
std::string FromUtf16(const uint8_t *text, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t code = Be16(text + 2 * i);
        // The test on i + 1 keeps the look-ahead inside the text. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, and the extra ++i steps over the second half.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && Be16(text + 2 * i + 2) >= 0xDC00 &&
            Be16(text + 2 * i + 2) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (Be16(text + 2 * i + 2) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        // A zero unit ends the text, even when the stated length goes on.
        if (code == 0) break;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The text of a 'desc' tag of `size` bytes: a v2 textDescriptionType (an
// ASCII count and text) or a v4 multiLocalizedUnicodeType (records of
// UTF-16 text; the first is taken).
std::string DescriptionText(const uint8_t *tag, size_t size) {
    // The size test comes first, so size - 12 cannot wrap. strnlen then stops at the first NUL or
    // at count, so text without a terminator stays in bounds.
    if (size >= 12 && std::memcmp(tag, "desc", 4) == 0) {
        const size_t count = Be32(tag + 8);
        if (count > size - 12) return "";
        const auto *text = reinterpret_cast<const char *>(tag + 12);
        return std::string(text, strnlen(text, count));
    }
    // 28 bytes are a 16-byte head and one 12-byte record, whose length and offset sit at 20 and
    // 24.
    if (size >= 28 && std::memcmp(tag, "mluc", 4) == 0 && Be32(tag + 8) >= 1 && Be32(tag + 12) >= 12) {
        const size_t length = Be32(tag + 20), offset = Be32(tag + 24);
        // Comparing by subtraction avoids an overflowing offset + length. The offset counts from
        // the tag's start.
        if (offset > size || length > size - offset) return "";
        return FromUtf16(tag + offset, length / 2);
    }
    return "";
}

// The cut counts bytes and may split a UTF-8 character, so ValidUtf8 has to run after it. Control
// characters such as line breaks become spaces.
std::string Shown(const std::string &text) {
    const std::string valid = ValidUtf8(text.size() > kMaxDescription ? text.substr(0, kMaxDescription) : text);
    std::string out;
    for (const char c : valid) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    return out;
}

}  // namespace

IccFacts ReadIccFacts(const uint8_t *profile, size_t size) {
    IccFacts facts;
    // The extra 4 bytes are the tag count read below.
    if (profile == nullptr || size < kHeaderSize + 4) {
        facts.damage = "it is " + std::to_string(size) + " bytes, shorter than a profile's header";
        return facts;
    }
    // Set before the remaining checks, so a damaged profile still reports its colour space and
    // version.
    facts.colourSpace = ColourSpaceName(profile + 16);
    facts.majorVersion = profile[8];
    if (Be32(profile) != size) {
        facts.damage = "its header says " + std::to_string(Be32(profile)) + " bytes, it holds " + std::to_string(size);
        return facts;
    }
    if (std::memcmp(profile + 36, "acsp", 4) != 0) {
        facts.damage = "it has no profile signature";
        return facts;
    }
    const uint64_t tags = Be32(profile + kHeaderSize);
    // Dividing the room left avoids multiplying an untrusted count: 156 bytes leave 24 after the
    // count, enough for 2 entries.
    if (tags > (size - kHeaderSize - 4) / kTagEntrySize) {
        facts.damage = "its tag table claims " + std::to_string(tags) + " tags";
        return facts;
    }
    for (uint64_t i = 0; i < tags; ++i) {
        const uint8_t *entry = profile + kHeaderSize + 4 + i * kTagEntrySize;
        const uint64_t offset = Be32(entry + 4), length = Be32(entry + 8);
        if (offset > size || length > size - offset) {
            facts.damage = "its tag " + Printable(entry, 4) + " reaches past its end";
            return facts;
        }
        if (std::memcmp(entry, "desc", 4) == 0) facts.description = Shown(DescriptionText(profile + offset, length));
    }
    return facts;
}

}  // namespace pvhost
