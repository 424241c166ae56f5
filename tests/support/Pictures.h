// Small test pictures (premultiplied RGBA8, rows bottom-up) and checks on
// rendered ones.
#pragma once

#include <cmath>
#include <string>

#include "tools/host/HeadlessHost.h"

namespace vyrtest {

// An opaque disc on a transparent background, coloured by a horizontal
// gradient so the picture has luma structure; hard-edged unless soft > 0
// (edge ramp width in pixels).
inline vyrhost::Image Disc(int w, int h, float cx, float cy, float radius, float soft = 0.0f) {
    vyrhost::Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float a = soft > 0 ? std::min(1.0f, std::max(0.0f, (radius - d) / soft + 0.5f)) : (d < radius ? 1.0f : 0.0f);
            if (a <= 0) continue;
            const float t = float(x) / float(w);
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(std::lround(a * (40 + 180 * t)));
            p[1] = uint8_t(std::lround(a * (160 - 100 * t)));
            p[2] = uint8_t(std::lround(a * 90));
            p[3] = uint8_t(std::lround(a * 255));
        }
    return img;
}

// First pixel whose colour exceeds its alpha, as "x,y", or "" when every
// pixel is valid premultiplied colour.
inline std::string FirstInvalidPremultiplied(const vyrhost::Image& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3])
                return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

}  // namespace vyrtest
