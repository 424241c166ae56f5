// The contour strokes' geometry, which brush.glsl draws and IMAG_Brush's
// empty-field level reasons about: defined once here, handed to the shader
// as BRUSH_* defines (BrushStrokeDefines) ahead of its text.
#pragma once

#include <string>

namespace brush {

// Stroke k follows the level kLevelBase - k x Spread x kLevelStep of the
// large blur, wandering by up to kLevelAmplitude / 2 x |Roughness| around it
// (its value noise stays within 0..1, centred on 0.5).
inline constexpr float kLevelBase = 0.52f;
inline constexpr float kLevelStep = 0.16f;
inline constexpr float kLevelAmplitude = 0.12f;
// A stroke's band reaches kWidthMin + kWidthRange x Stroke_Width to either
// side of its level.
inline constexpr float kWidthMin = 0.04f;
inline constexpr float kWidthRange = 0.09f;
// Rounding margin of every "out of reach" test, many times the shader's.
inline constexpr float kReachMargin = 1e-3f;
// Strokes drawn at most.
inline constexpr int kMaxStrokes = 5;

// The defines above, for the shader.
std::string BrushStrokeDefines();

}  // namespace brush
