// The per-frame numbers of the pipeline: field and render sizes, render
// scale, the frame step and the frame-rate independent smoothing rate. Pure
// functions, so the rules can be checked without a GL context.
#pragma once

#include <cstdint>

namespace vyr {

constexpr int kFieldWidth = 480;

// The defaults of the motion parameters the framework adds to an effect
// without its own (SetupEffect.cpp), which the plan also falls back on.
constexpr float kMotionSensDefault = 0.6f;
constexpr float kMotionDecayDefault = 0.92f;
// Pixel count of 3840 x 2160: Auto renders larger outputs at this count.
constexpr double kAutoPixelBudget = 8294400.0;
// Render-size pixel count above which the inertia low-pass runs once per frame.
constexpr double kBigOutputPixels = 4000000.0;

// Nearest integer, halves away from zero, saturated to the int range so no
// host value can make the conversion undefined (NaN gives 0).
int RoundToInt(double x);

// 480-wide analysis fields keep the viewport's aspect: max(16, N(480 h / w)),
// moved up to the next height where neither it nor it + 2 is a power of two.
int FieldHeight(uint32_t viewportWidth, uint32_t viewportHeight);

// The render scale chosen by the "Render_Scale" option value: 1 "Full",
// 2 "75%", 3 "50%"; 0 "Auto", anything else, or no such parameter
// (hasParam false) use the automatic rule.
double RenderScale(bool hasParam, float option, int viewportWidth, int viewportHeight);

// max(16, N(side * s)), computed in single precision.
int RenderSide(int side, double scale);

bool IsBigOutput(bool genericInertia, int renderWidth, int renderHeight);

// The frame step from host time: 1/60 without a valid previous time, else the
// elapsed time clamped to 1/240..1/15. lastTime is updated.
float FrameStep(double hostTime, double& lastTime);

// Fraction of the way a smoothed value moves towards the new one per frame,
// so that (0.9 * strength)^60 of it is kept per second at any frame rate.
float SmoothingRate(float strength, float frameDt);

// Decay per frame for a per-second retention of d^60, d clamped to 0..0.999.
float DecayPerFrame(float decay, float frameDt);

}  // namespace vyr
