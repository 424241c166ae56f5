#include "effects/brush/IMAG_Brush.h"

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

    SetupEffect(kGlsl_brush, /*make3D=*/true, /*defaultMaterial=*/4, /*maskKind=*/0);
}

IMAG_Brush::~IMAG_Brush() = default;
