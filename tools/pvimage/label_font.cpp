/*
 * Turns short strings into pixels: a character selects a 3 x 5 bit pattern, and each set bit
 * becomes a block of scale x scale pixels written straight into the picture. Measuring and drawing
 * use the same advance of (kGlyphWidth + 1) * scale per character, so a caller can reserve room
 * with LabelWidth before DrawLabel fills it.
 */
#include "label_font.h"

#include <cstring>

namespace pvtool {
namespace {

// Five rows of three bits per glyph, the high bit on the left.
const uint8_t *GlyphOf(char c) {
    static const uint8_t kDigits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    };
    static const uint8_t kColon[5] = {0, 2, 0, 2, 0};
    static const uint8_t kDot[5] = {0, 0, 0, 0, 2};
    static const uint8_t kS[5] = {0, 3, 4, 1, 6};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == ':') return kColon;
    if (c == '.') return kDot;
    if (c == 's') return kS;
    return nullptr;
}

}  // namespace

int LabelWidth(const std::string &text, int scale) {
    // The gap after the last glyph is taken off again: two characters at scale 2 give 2 * 4 * 2 -
    // 2 = 14. Without the empty case the result would be -scale.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

void DrawLabel(Picture &picture, int x, int y, int scale, const std::string &text, const uint8_t bgra[4]) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A null glyph, as for a space, draws nothing but still takes up its width, because left
        // depends on the index alone.
        const uint8_t *glyph = GlyphOf(text[i]);
        const int left = x + static_cast<int>(i) * (kGlyphWidth + 1) * scale;
        for (int gy = 0; glyph != nullptr && gy < kGlyphHeight * scale; ++gy) {
            for (int gx = 0; gx < kGlyphWidth * scale; ++gx) {
                const int px = left + gx, py = y + gy;
                // At scale 2, gx 0 and 1 read bit 2 of the row, 2 and 3 read bit 1, and 4 and 5
                // read bit 0.
                const bool on = (glyph[gy / scale] >> (kGlyphWidth - 1 - gx / scale)) & 1;
                if (!on || px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                std::memcpy(picture.at(px, py), bgra, 4);
            }
        }
    }
}

}  // namespace pvtool
