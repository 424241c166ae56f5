/*
 * Parses and prints colours, and converts pictures between the premultiplied, bottom-up layout of
 * Image and straight, top-down bytes. Every pixel is four bytes with alpha last. Flatten works on
 * premultiplied colour, so it has to run before ToStraightTopDown, not on its result. Divisions
 * add about half the divisor first, so results round to nearest instead of down.
 */
#include "tools/render/ImageOps.h"

#include <cstdio>
#include <cstring>

namespace vyrrender {

bool ParseColour(std::string text, Rgb& out) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    // Past this check there are exactly six hex digits, so stoul can neither throw nor stop early;
    // "#ff8000" gives 255, 128, 0.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned long v = std::stoul(text, nullptr, 16);
    out.r = uint8_t(v >> 16);
    out.g = uint8_t(v >> 8);
    out.b = uint8_t(v);
    return true;
}

std::string FormatColour(const Rgb& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

void Flatten(vyrhost::Image& img, const Rgb& background) {
    const uint8_t bg[3] = {background.r, background.g, background.b};
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        // The picture's colour is already scaled by alpha, so only the background is weighted: 64
        // at alpha 128 over 255 gives 64 + 127 = 191.
        const int keep = 255 - img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            const int v = img.rgba[i + c] + (bg[c] * keep + 127) / 255;
            img.rgba[i + c] = uint8_t(v > 255 ? 255 : v);
        }
        img.rgba[i + 3] = 255;
    }
}

std::vector<uint8_t> ToStraightTopDown(const vyrhost::Image& img) {
    const size_t row = size_t(img.width) * 4;
    std::vector<uint8_t> out(row * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = &img.rgba[size_t(img.height - 1 - y) * row];
        uint8_t* dst = &out[size_t(y) * row];
        for (size_t x = 0; x < row; x += 4) {
            const int a = src[x + 3];
            // A fully clear pixel has no colour to recover, and the division below would be by
            // zero.
            if (a == 0) {
                std::memset(dst + x, 0, 4);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const int v = (src[x + c] * 255 + a / 2) / a;
                dst[x + c] = uint8_t(v > 255 ? 255 : v);
            }
            dst[x + 3] = uint8_t(a);
        }
    }
    return out;
}

vyrhost::Image FromStraightTopDown(const uint8_t* rgba, int width, int height) {
    vyrhost::Image img;
    img.width = width;
    img.height = height;
    const size_t row = size_t(width) * 4;
    img.rgba.resize(row * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba + size_t(y) * row;
        uint8_t* dst = &img.rgba[size_t(height - 1 - y) * row];
        for (size_t x = 0; x < row; x += 4) {
            const int a = src[x + 3];
            for (int c = 0; c < 3; ++c) dst[x + c] = uint8_t((src[x + c] * a + 127) / 255);
            dst[x + 3] = uint8_t(a);
        }
    }
    return img;
}

}  // namespace vyrrender
