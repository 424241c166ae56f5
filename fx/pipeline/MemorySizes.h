// Sizes of the memory-pass targets.
#pragma once

namespace vyr {

// Largest echo or state target, in pixels: 1920 x 1080.
constexpr double kMemoryPixelCap = 2073600.0;

// max(8, N(side * scale)) per side, then scaled down (keeping the aspect) to
// at most 1920 x 1080 pixels.
void EchoOrStateSize(int viewportWidth, int viewportHeight, float scale, int& w, int& h);

// Pre-pass size from the render size: never below 720 rows unless the render
// size is, never above the render size unless scale exceeds 1, and at most
// max(4096, budget) pixels.
void PreSize(int renderWidth, int renderHeight, float scale, double budget, int& w, int& h);

}  // namespace vyr
