// A built-in 5x7 pixel font for printable ASCII, so that contact sheets can
// carry labels without a font library. Characters outside the set draw as a
// hollow box.
#pragma once

#include <string>

#include "tools/host/HeadlessHost.h"
#include "tools/render/ImageOps.h"

namespace vyrrender {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one column of space between characters

// Width in pixels of text drawn at the given scale (each font pixel becomes
// scale x scale pixels).
int TextWidth(const std::string& text, int scale);

// The longest prefix of text that fits into maxWidth pixels, with ".." at the
// end when something had to go.
std::string FitText(const std::string& text, int scale, int maxWidth);

// Draws opaque text with its top-left corner at (x, top), counted from the
// top of the picture (the Image itself keeps rows bottom-up).
void DrawText(vyrhost::Image& img, int x, int top, const std::string& text, int scale, const Rgb& colour);

// The glyph's rows, top first; bit 4 is the leftmost column.
const unsigned char* GlyphRows(char c);

}  // namespace vyrrender
