#include "fx/pipeline/FrameMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gl/RenderTarget.h"

namespace vyr {

int RoundToInt(double x) {
    if (!(x == x)) return 0;
    const double r = std::round(x);
    // Saturate before the cast, since converting an out-of-range double to int is undefined.
    if (r >= double(INT_MAX)) return INT_MAX;
    if (r <= double(INT_MIN)) return INT_MIN;
    return int(r);
}

int FieldHeight(uint32_t viewportWidth, uint32_t viewportHeight) {
    const double w = std::max<double>(1.0, viewportWidth);
    const double h = std::max<double>(1.0, viewportHeight);
    int rows = std::max(16, RoundToInt(kFieldWidth * h / w));
    // Never a power of two, nor two rows less than one: the fields, and the
    // slopes a texel wider on every side, are sampled by every main program,
    // whose code the driver compiles anew for a texture with such a side
    // (platform/gl/RenderTarget.h, Extent). A row more changes the field's
    // aspect by less than its texel.
    while (rows < INT_MAX && (gl::IsPowerOfTwo(rows) || gl::IsPowerOfTwo(rows + 2LL))) ++rows;
    return rows;
}

double RenderScale(bool hasParam, float option, int viewportWidth, int viewportHeight) {
    if (hasParam) {
        if (option == 1.0f) return 1.0;
        if (option == 2.0f) return 0.75;
        if (option == 3.0f) return 0.5;
    }
    const double pixels = double(viewportWidth) * double(viewportHeight);
    if (pixels > 1.0) {
        // The square root spreads the pixel ratio over both sides: 7680 x 4320 has four times the
        // budget, so s is 0.5.
        const double s = std::sqrt(kAutoPixelBudget / pixels);
        // Outputs up to about 1.18 times the budget stay at full size.
        if (s < 0.92) return s;
    }
    return 1.0;
}

int RenderSide(int side, double scale) {
    const float v = float(side) * float(scale);
    return std::max(16, RoundToInt(double(std::round(v))));
}

bool IsBigOutput(bool genericInertia, int renderWidth, int renderHeight) {
    return genericInertia && double(renderWidth) * double(renderHeight) > kBigOutputPixels;
}

float FrameStep(double hostTime, double& lastTime) {
    float step;
    // The negated comparison also catches a repeated time, a jump back and NaN.
    if (lastTime < 0.0 || !(lastTime < hostTime)) {
        step = 1.0f / 60.0f;
    } else {
        const double d = hostTime - lastTime;
        if (d < 1.0 / 240.0)
            step = 1.0f / 240.0f;
        else if (d > 1.0 / 15.0)
            step = 1.0f / 15.0f;
        else
            step = float(d);
    }
    lastTime = hostTime;
    return step;
}

float SmoothingRate(float strength, float frameDt) {
    float base = 0.9f * strength;
    if (!(base > 0.0f)) base = 0.0f;  // no smoothing; a negative base has no real power
    const float exponent = 60.0f * frameDt;
    // At strength 1, a 1/60 s step gives 0.1 and a 1/30 s step 0.19.
    return float(1.0 - std::pow(double(base), double(exponent)));
}

float DecayPerFrame(float decay, float frameDt) {
    float d = decay;
    if (!(d > 0.0f)) d = 0.0f;  // below 0 (and NaN) stops the trail at once
    if (d > 0.999f) d = 0.999f;
    return float(std::pow(double(d), double(60.0f * frameDt)));
}

}  // namespace vyr
