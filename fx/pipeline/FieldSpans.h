// The mask blur's reach, in the 8 x 8 cells of field texels its spans are
// made of (field_cells.glsl, field_spans.glsl, MaskField.cpp).
//
// The blur reads at most kBlurReachTexels from a texel along its axis: the
// large blur's outermost taps lie 7 x 3 texels away (mask_blur.glsl), and a
// filtered read at a position the interpolation rounds off a texel centre
// may lean on the texel beside it. A texel further than that from every
// non-zero texel of the raw field reads only zeros in both passes and comes
// out exactly 0.
#pragma once

namespace vyr {

constexpr int kFieldCellSize = 8;
constexpr int kBlurReachTexels = 7 * 3 + 1;
constexpr int kBlurReachCells = (kBlurReachTexels + kFieldCellSize - 1) / kFieldCellSize;

constexpr int FieldCellCount(int texels) { return (texels + kFieldCellSize - 1) / kFieldCellSize; }

}  // namespace vyr
