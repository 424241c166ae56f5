// Small picture operations the render command shares between its outputs:
// colours from the command line, flattening over an opaque background, and
// the row order and alpha convention other programs expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"

namespace vyrrender {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// "#RRGGBB" or "RRGGBB"; false for anything else.
bool ParseColour(std::string text, Rgb& out);
std::string FormatColour(const Rgb& c);

// Lays a premultiplied picture over an opaque colour (alpha becomes 255).
void Flatten(vyrhost::Image& img, const Rgb& background);

// The picture as straight (non-premultiplied) RGBA8 with the top row first:
// the layout video encoders and most file formats take.
std::vector<uint8_t> ToStraightTopDown(const vyrhost::Image& img);

// The reverse: straight RGBA8, top row first, into a premultiplied Image.
vyrhost::Image FromStraightTopDown(const uint8_t* rgba, int width, int height);

}  // namespace vyrrender
