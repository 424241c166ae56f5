#include "effects/brush/IMAG_Brush.h"

#include <algorithm>
#include <cmath>

#include "effects/brush/BrushStrokes.h"
#include "vyr_glsl/brush.h"

IMAG_Brush::IMAG_Brush() {
    AddParam(ffglqs::ParamOption::Create("Palette", std::vector<std::string>{"Blue", "Red", "Mono", "Gold", "Pink"}, 0));
    struct RangeDef {
        const char* name;
        float min, max, value;
    };
    static const RangeDef kRanges[] = {
        {"Strokes", 1, 5, 3},     {"Stroke_Width", 0, 1, 0.6f}, {"Roughness", 0, 1, 0.75f},
        {"Halftone", 0, 1, 0.8f}, {"Spread", 0, 1, 0.6f},       {"Speed", 0, 2, 0.3f},
        {"Inner", 0, 1, 0.5f},    {"Volume_3D", 0, 1, 0},       {"Mix", 0, 1, 1},
    };
    for (const RangeDef& r : kRanges) AddParam(ffglqs::ParamRange::Create(r.name, r.value, {r.min, r.max}));

    // The volume look is left out of the lean program (see finish()).
    LeanWhileAtMost("Volume_3D", 0.001f);
    // Where the input is transparent and the large blur is 0 the brush draws
    // nothing: no halftone (coverage 0), no contour stroke (rim 0), no inner
    // stroke, and its finish keeps coverage 0 whatever Mix is.
    SkipEmptyTiles();
    SetupEffect(brush::BrushStrokeDefines() + kGlsl_brush, /*make3D=*/true, /*defaultMaterial=*/4, /*maskKind=*/0);
}

IMAG_Brush::~IMAG_Brush() = default;

float IMAG_Brush::EmptyFieldLevel() const {
    // As brush.glsl draws them, with the same numbers (BrushStrokes.h): stroke
    // k follows the level kLevelBase - k x Spread x kLevelStep, wandering by at
    // most kLevelAmplitude / 2 x |Roughness|, and its band reaches w to either
    // side. A large blur further than w below every level a stroke can take
    // gets no stroke at all; kReachMargin covers the shader's rounding.
    // Unusual control values fall back to the field being exactly empty.
    const int strokes = std::min(brush::kMaxStrokes, int(ParamValue("Strokes", 3.0f) + 0.5f));
    if (strokes <= 0) return 1.0f;  // no contour stroke: the large blur never exceeds 1
    const float spread = ParamValue("Spread", 0.6f), roughness = ParamValue("Roughness", 0.75f);
    const float width = brush::kWidthMin + ParamValue("Stroke_Width", 0.6f) * brush::kWidthRange;
    if (!(width > 0.0f) || std::fabs(spread) > 16.0f || std::fabs(roughness) > 16.0f) return 0.0f;
    float lowest = 1.0f;
    for (int k = 0; k < strokes; ++k) lowest = std::min(lowest, brush::kLevelBase - float(k) * spread * brush::kLevelStep);
    return std::max(0.0f, lowest - 0.5f * brush::kLevelAmplitude * std::fabs(roughness) - width - brush::kReachMargin);
}
