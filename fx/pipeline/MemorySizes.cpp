/*
 * Works out target sizes by scaling each side, with a floor of 8, and then shrinking both sides
 * together if the area passes a cap.
 */
#include "fx/pipeline/MemorySizes.h"

#include <algorithm>
#include <cmath>

#include "fx/pipeline/FrameMath.h"

namespace vyr {

namespace {
// Converting an out-of-range double to int is undefined, hence the limits; NaN gives 0.
int Truncated(double x) { return x >= 2147483647.0 ? 2147483647 : (x > 0.0 ? int(x) : 0); }

void CapPixels(int& w, int& h, double cap) {
    const double pixels = double(w) * double(h);
    // 3840 x 2160 is four times a cap of 2073600, so f is 0.5 and the result 1920 x 1080.
    if (pixels / cap > 1.0) {
        const double f = 1.0 / std::sqrt(pixels / cap);
        w = std::max(8, Truncated(w * f));
        h = std::max(8, Truncated(h * f));
    }
}
}  // namespace

void EchoOrStateSize(int viewportWidth, int viewportHeight, float scale, int& w, int& h) {
    w = std::max(8, RoundToInt(double(viewportWidth) * scale));
    h = std::max(8, RoundToInt(double(viewportHeight) * scale));
    CapPixels(w, h, kMemoryPixelCap);
}

void PreSize(int renderWidth, int renderHeight, float scale, double budget, int& w, int& h) {
    const double s = std::max(double(scale), std::min(1.0, 720.0 / double(std::max(1, renderHeight))));
    w = std::max(8, RoundToInt(renderWidth * s));
    h = std::max(8, RoundToInt(renderHeight * s));
    CapPixels(w, h, std::max(4096.0, budget));
}

}  // namespace vyr
