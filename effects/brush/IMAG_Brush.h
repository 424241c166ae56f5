// The brush effect: the performer as a two-colour halftone with animated
// brush-stroke contours, in one of five palettes.
#pragma once

#include "fx/FXBase.h"

class IMAG_Brush : public FXBase {
public:
    IMAG_Brush();
    ~IMAG_Brush() override;

    // Where the input is transparent, the brush draws nothing while the large
    // blur stays below every contour stroke's band (see brush.glsl).
    float EmptyFieldLevel() const override;
};
