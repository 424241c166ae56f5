/*
 * Turns the stroke constants into one block of shader defines, which IMAG_Brush's constructor puts
 * ahead of kGlsl_brush.
 */
#include "effects/brush/BrushStrokes.h"

#include "fx/SharedConstants.h"

namespace brush {

std::string BrushStrokeDefines() {
    // These names are a contract with the shader text: renaming one means renaming it there too.
    return vyr::DefineBlock({{"BRUSH_LEVEL_BASE", kLevelBase},
                             {"BRUSH_LEVEL_STEP", kLevelStep},
                             {"BRUSH_LEVEL_AMPLITUDE", kLevelAmplitude},
                             {"BRUSH_WIDTH_MIN", kWidthMin},
                             {"BRUSH_WIDTH_RANGE", kWidthRange},
                             {"BRUSH_REACH_MARGIN", kReachMargin},
                             {"BRUSH_MAX_STROKES", kMaxStrokes}});
}

}  // namespace brush
