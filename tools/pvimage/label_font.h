// A tiny built-in bitmap font for the labels of a contact sheet: digits,
// ':', '.', 's' and space, 3 x 5 pixels each.
#pragma once

#include <string>

#include "picture.h"

namespace pvtool {
using namespace pvhost;

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;

// Width in pixels of `text` drawn at `scale`, one pixel column between glyphs.
int LabelWidth(const std::string &text, int scale);

// Draws `text` with its top left corner at (x, y), opaque in `bgra`;
// characters the font lacks are left blank, pixels outside are clipped.
void DrawLabel(Picture &picture, int x, int y, int scale, const std::string &text, const uint8_t bgra[4]);

}  // namespace pvtool
