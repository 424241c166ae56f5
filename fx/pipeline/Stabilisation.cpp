// Input stabilisation: keyed video flickers at the silhouette, so the
// input's alpha is steadied over time before any pass reads it. Small alpha
// changes move part of the way per frame; large ones (a person entering or
// leaving) are taken at once. Colour always comes from the current frame
// except where it is almost transparent, so fading edges keep their colour.
//
// Where the input and the history are both transparent the result is
// transparent black (stabilise.glsl). So where the effect skips empty tiles
// and the input has the stabilisation's size, the pass draws only over the
// spans of the 8 x 8 cells where either holds coverage, into its target
// cleared first: the input's cells found by a small pass (16 gathers of a
// cell's alpha), the history's by the frame before's tile map, which finds
// the cells of its stage input, the result this pass wrote then. Every pixel
// it draws is computed as always, and every other one is what it would have
// computed there. A keyed performer covers a part of the picture: most of
// the pass's reads and writes are gone.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "fx/pipeline/TileGrid.h"

void FXBase::RunStabilisation(Frame& f) {
    // The targets were made by the plan (PrepareStabilisationTargets), which
    // restarts the warm-ups of a new pair.
    if (!carry_.stabRanLastFrame) {
        carry_.stab.Restart();
        carry_.history.Restart();
    }
    if (f.reveal && !carry_.historyRanLastFrame) carry_.history.Restart();
    carry_.stabRanLastFrame = true;
    carry_.historyRanLastFrame = f.reveal;

    if (f.stabSpans) RunStabilisationSpans(f);
    {
        // At the input's own size every read falls on a texel centre.
        const bool sameSize = stabWidth_ == int(f.input->HardwareWidth) && stabHeight_ == int(f.input->HardwareHeight);
        vyr::gl::Shader& program = Program(f.stabSpans ? vyr::ProgramId::kStabiliseOverSpans
                                           : sameSize  ? vyr::ProgramId::kStabiliseSameSize
                                                       : vyr::ProgramId::kStabilise);
        auto pass = Pass(stabPair_.Other(), program, f);
        pass.Texture(0, "inputTexture", f.input->Handle);
        // The first pass of a pair of a new size has no history yet: the
        // target bound for it still has the previous size (the plan makes it
        // anew in the next frame) and is not read; transparent, as a cleared
        // target would give.
        const vyr::gl::RenderTarget& prev = stabPair_.Newest();
        const bool history = prev.Width() == stabWidth_ && prev.Height() == stabHeight_;
        pass.Texture(1, "prevTex", prev.Texture());
        program.Set("history", history ? 1.0f : 0.0f);
        program.Set("amin", f.amin);
        program.Set("warm", carry_.stab.Warm());
        if (f.stabSpans) {
            // Transparent black outside the spans, as the program gives
            // there; drawn over the spans only.
            static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glClearBufferfv(GL_COLOR, 0, kTransparent);
            DrawSpans(program, stabSpans_.Texture(), vyr::CellGrid(vyr::kCellSize, stabWidth_, stabHeight_));
        } else {
            pass.Draw();
        }
    }
    stabPair_.Flip();
    carry_.stab.Ran();
    f.stageInput = stabPair_.Newest().Texture();
    f.stabRan = true;

    if (f.reveal) RunMotionHistory(f);
}

void FXBase::RunStabilisationSpans(Frame& f) {
    // The input's cells with coverage (as the tile map finds the stage
    // input's), then per row of cells the span of those where the input or
    // the history (the tile map's cells of the frame before) holds any.
    {
        auto pass = Pass(stabCells_, Program(vyr::ProgramId::kTileCells), f);
        pass.Texture(0, "inputTexture", f.input->Handle);
        pass.Draw();
    }
    {
        auto pass = Pass(stabSpans_, Program(vyr::ProgramId::kStabiliseCellSpans), f);
        pass.Texture(0, "tileMap", stabCells_.Texture());
        pass.Texture(1, "otherMap", tileCells_.Texture());
        pass.Draw();
    }
}
