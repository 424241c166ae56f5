// The tile map: which 16 x 16 pixel tiles of the output the effect can draw
// anything in, for effects that promise (SkipEmptyTiles) a transparent colour
// wherever the input is transparent and the mask field's large blur is 0 at
// the point they sample. Two small passes: every 8 x 8 cell of the stage
// input that holds coverage, then per tile whether any input cell or field
// texel within reach of the tile holds anything.
//
// The main pass then draws into a target of the plugin's own with a depth
// buffer: a first draw of the non-empty tiles writes their depth, and the
// effect's program, drawn as always as one quad over the whole output, is
// tested against it: the depth test turns the empty tiles away before any
// shading (a software rasterizer otherwise pays for every pixel a program
// covers, whatever its branches skip). The empty tiles keep the target's
// transparent black, and every pixel that is drawn is computed exactly as
// without the map.
//
// Reach is how far from a pixel the picture can be sampled: the inertia
// displacement (at most 0.02 x Inertia uv) and, with Studio 3D, its shadow
// offsets. An effect may also name a level of the large blur below which it
// draws nothing (EmptyFieldLevel; the brush's strokes follow levels well
// above 0). Every read of the effect and of the looks at a skipped tile then
// finds no coverage and a field at or below that level, so the skipped tiles
// are exactly what the program would have written there.
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "platform/gl/ScopedBindings.h"

namespace {

const int kCellSize = 8;  // texels of the stage input per cell side (tiles_occupancy.glsl)

// Makes t w x h (RGBA8) unless it already is.
bool Sized(vyr::gl::RenderTarget& t, int w, int h) {
    if (t.Exists() && t.Width() == w && t.Height() == h) return true;
    t.Release();
    return t.Create(w, h, GL_RGBA8);
}

}  // namespace

bool FXBase::TilesPossible(const vyr::FramePlan& p) {
    tileColumns_ = (p.renderWidth + kTileSize - 1) / kTileSize;
    tileRows_ = (p.renderHeight + kTileSize - 1) / kTileSize;
    if (!skipEmptyTiles_ || neverSkipTiles_ || usesBrand || !p.person) return false;
    if (!tileCellsProgram_.IsReady() || !tileReachProgram_.IsReady() || !tileClearProgram_.IsReady()) return false;

    // How far from a pixel the effect and the looks sample, in uv per axis.
    float reachX = 0.0f, reachY = 0.0f;
    if (genericInertia && p.inertia > 0.0f) {
        // Beyond this the displacement could reach most of the picture anyway.
        if (!(p.inertia <= 4.0f)) return false;
        reachX = reachY = 0.02f * p.inertia;
    }
    bool studioOn = false;
    if (!p.lean && GetParam("Studio_3D")) {
        const float studio = ParamValue("Studio_3D", 0.0f);
        studioOn = studio > 0.001f;
        if (studioOn) {
            // Up to Studio_3D 1 the rim tube cannot reach an empty field; its
            // shadow samples up to (0.02, 0.032) away.
            if (studio > 1.0f) return false;
            reachX += 0.02f;
            reachY += 0.032f;
        }
    }
    // A small margin over the rounding of positions in the shaders.
    tileReachX_ = reachX + 1e-4f;
    tileReachY_ = reachY + 1e-4f;
    // Field texels at or below this level count as empty: the effect's own
    // level, at most 0.05 with Studio 3D, whose drop shadow starts above it.
    float level = std::max(0.0f, EmptyFieldLevel());
    if (studioOn) level = std::min(level, 0.05f);
    tileLevel_ = level;

    if (p.stageWidth <= 0 || p.stageHeight <= 0) return false;
    return Sized(tileCells_, (p.stageWidth + kCellSize - 1) / kCellSize, (p.stageHeight + kCellSize - 1) / kCellSize) &&
           Sized(tileMap_, tileColumns_, tileRows_);
}

void FXBase::RunTileMap(Frame& f) {
    {
        auto pass = Pass(tileCells_, tileCellsProgram_, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        pass.Draw();
    }
    {
        auto pass = Pass(tileMap_, tileReachProgram_, f);
        pass.Texture(0, "cellTex", tileCells_.Texture());
        pass.Texture(1, "fieldTex", fieldPair_.Newest().Texture());
        tileReachProgram_.Set("inputSize", float(f.stageWidth), float(f.stageHeight));
        tileReachProgram_.Set("maxUV", f.maxU, f.maxV);
        tileReachProgram_.Set("renderSize", float(f.renderWidth), float(f.renderHeight));
        tileReachProgram_.Set("reach", tileReachX_, tileReachY_);
        tileReachProgram_.Set("tileSize", float(kTileSize));
        tileReachProgram_.Set("fieldLevel", tileLevel_);
        pass.Draw();
    }
}

void FXBase::MarkDrawnTiles(Frame& f) {
    // Depth only: the tiles that can show something get the depth of the
    // main program's quad; the others keep the cleared 1.0 and fail the
    // equality test.
    hostState_.UseDepthWrite();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(tileClearProgram_.GetGLID());
    tileClearProgram_.Set("fxTileGrid", float(tileColumns_), float(tileRows_), float(kTileSize) / float(std::max(1, f.renderWidth)),
                          float(kTileSize) / float(std::max(1, f.renderHeight)));
    tileClearProgram_.Set("fxTileClass", 1.0f);
    tileClearProgram_.SetSampler("fxTileMap", int(kTileMapUnit));
    vyr::gl::BindTexture(kTileMapUnit, tileMap_.Texture());
    Quad().DrawInstances(tileColumns_ * tileRows_);
    vyr::gl::UnbindTexture(kTileMapUnit);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    hostState_.UseDepthEqual();
}
