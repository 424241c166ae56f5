// Compares a rendered picture with a reference the way a person would judge
// a change of the look: rounding in the last bit of a channel is no change,
// a visible difference in more than a few scattered pixels is.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "tools/host/HeadlessHost.h"

namespace vyrtest {

struct ImageDifference {
    bool sameSize = true;
    long pixels = 0;         // pixels compared
    long overThreshold = 0;  // pixels with a channel further off than the threshold
    int worst = 0;           // largest channel difference, 0..255
    double Fraction() const { return pixels > 0 ? double(overThreshold) / double(pixels) : 0.0; }
};

// Channel differences of two premultiplied RGBA8 pictures of one size.
inline ImageDifference CompareImages(const vyrhost::Image& a, const vyrhost::Image& b, int threshold) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        d.sameSize = false;
        return d;
    }
    d.pixels = long(a.width) * a.height;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int m = 0;
        for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.worst = std::max(d.worst, m);
        if (m > threshold) ++d.overThreshold;
    }
    return d;
}

// An opaque picture to look at: the reference, dimmed to a quarter, where the
// two agree within the threshold; red, brighter for larger differences,
// where they do not.
inline vyrhost::Image DifferencePicture(const vyrhost::Image& render, const vyrhost::Image& reference,
                                        int threshold) {
    vyrhost::Image out;
    out.width = reference.width;
    out.height = reference.height;
    out.rgba.assign(reference.rgba.size(), 0);
    const bool sameSize = render.rgba.size() == reference.rgba.size();
    for (size_t i = 0; i + 3 < reference.rgba.size(); i += 4) {
        int m = 256;
        if (sameSize) {
            m = 0;
            for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(render.rgba[i + c]) - int(reference.rgba[i + c])));
        }
        if (m > threshold) {
            out.rgba[i] = uint8_t(std::min(255, 128 + m * 2));
        } else {
            for (int c = 0; c < 3; ++c) out.rgba[i + c] = uint8_t(reference.rgba[i + c] / 4);
        }
        out.rgba[i + 3] = 255;
    }
    return out;
}

}  // namespace vyrtest
