// The conversions between the host's premultiplied pictures and straight or
// float ones, shared by both PNG back ends.
#include <algorithm>
#include <cmath>

#include "tools/host/Png.h"

namespace vyrhost {

namespace {

// Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
inline uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t((unsigned(c) * a + 127) / 255); }

// The 8-bit round trip loses precision: 100 at alpha 128 comes back as 199, not 200. A colour
// above its alpha would pass 255, so the result is capped there.
inline uint8_t Unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    return uint8_t(std::min(255u, (unsigned(c) * 255 + a / 2) / a));
}

}  // namespace

void PremultiplyImage(Image& img) {
    // The i + 3 bound leaves a trailing partial pixel alone instead of reading past the end.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const uint8_t a = img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = Premultiply(img.rgba[i + c], a);
    }
}

void UnpremultiplyImage(Image& img) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const uint8_t a = img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = Unpremultiply(img.rgba[i + c], a);
    }
}

Image ImageFromFloat(const std::vector<float>& rgba, int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    const size_t n = size_t(width) * height * 4;
    img.rgba.assign(n, 0);
    // A short input leaves the remaining bytes at zero, and surplus floats are ignored.
    for (size_t i = 0; i < n && i < rgba.size(); ++i) {
        float v = rgba[i];
        if (!(v > 0.f)) v = 0.f;  // also catches NaN
        if (v > 1.f) v = 1.f;
        img.rgba[i] = uint8_t(std::lround(v * 255.f));
    }
    return img;
}

}  // namespace vyrhost
