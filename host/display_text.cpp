#include "display_text.h"

#include <cstdio>

namespace pvhost {
namespace {

// The length of the well-formed UTF-8 sequence at `p` (at most `left`
// bytes), or 0 when the byte there starts none: no overlong forms, no
// surrogates, nothing above U+10FFFF.
size_t SequenceLength(const unsigned char *p, size_t left) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return length;
}

void AppendOctal(std::string &out, unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
    out += escaped;
}

// C0 controls, DEL, and the C1 controls U+0080 to U+009F (C2 80 to C2 9F).
bool IsControl(const unsigned char *p, size_t length) {
    if (length == 1) return p[0] < 0x20 || p[0] == 0x7F;
    return length == 2 && p[0] == 0xC2 && p[1] < 0xA0;
}

}  // namespace

std::string Printable(const uint8_t *bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? std::string(1, static_cast<char>(bytes[i])) : escaped;
    }
    return text;
}

std::string ValidUtf8(const std::string &text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(bytes + i, text.size() - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string ForDisplay(const std::string &text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(bytes + i, text.size() - i);
        if (length == 0 || IsControl(bytes + i, length)) {
            for (size_t end = i + (length == 0 ? 1 : length); i < end; ++i) AppendOctal(out, bytes[i]);
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace pvhost
