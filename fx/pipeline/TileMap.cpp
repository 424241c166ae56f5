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
// displacement (at most kInertiaCap x Inertia uv) and, with Studio 3D, its
// shadow offsets (fx/SharedConstants.h: the shaders read the same numbers). An effect may also name a level of the large blur below which it
// draws nothing (EmptyFieldLevel; the brush's strokes follow levels well
// above 0). Every read of the effect and of the looks at a skipped tile then
// finds no coverage and a field at or below that level, so the skipped tiles
// are exactly what the program would have written there.
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "fx/SharedConstants.h"
#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/TileGrid.h"
#include "platform/gl/ScopedBindings.h"

namespace {

const int kCellSize = 8;  // texels of the stage input per cell side (tiles_occupancy.glsl)

}  // namespace

bool FXBase::TilesPossible(const vyr::FramePlan& p) {
    if (!skipEmptyTiles_ || neverSkipTiles_ || usesBrand || !p.person) return false;
    if (!FeatureReady(vyr::Feature::kTiles)) return false;

    // How far from a pixel the effect and the looks sample, in uv per axis.
    float reachX = 0.0f, reachY = 0.0f;
    if (genericInertia && p.inertia > 0.0f) {
        // Beyond this the displacement could reach most of the picture anyway.
        if (!(p.inertia <= 4.0f)) return false;
        reachX = reachY = vyr::kInertiaCap * p.inertia;
    }
    bool studioOn = false;
    if (!p.lean && GetParam("Studio_3D")) {
        const float studio = ParamValue("Studio_3D", 0.0f);
        studioOn = studio > 0.001f;
        if (studioOn) {
            // Up to Studio_3D 1 the rim tube cannot reach an empty field; its
            // drop shadow samples furthest away, its other reads closer.
            if (studio > 1.0f) return false;
            reachX += vyr::kShadowOffsetX;
            reachY += vyr::kShadowOffsetY;
        }
    }
    // A small margin over the rounding of positions in the shaders.
    tileReachX_ = reachX + 1e-4f;
    tileReachY_ = reachY + 1e-4f;
    // Field texels at or below this level count as empty: the effect's own
    // level, at most the drop shadow's start with Studio 3D.
    float level = std::max(0.0f, EmptyFieldLevel());
    if (studioOn) level = std::min(level, vyr::kShadowStart);
    tileLevel_ = level;

    if (p.stageWidth <= 0 || p.stageHeight <= 0) return false;
    return tileCells_.Ensure((p.stageWidth + kCellSize - 1) / kCellSize, (p.stageHeight + kCellSize - 1) / kCellSize,
                             GL_RGBA8) &&
           tileMap_.Ensure(vyr::TileCount(p.renderWidth), vyr::TileCount(p.renderHeight), GL_RGBA8);
}

void FXBase::RunTileMap(Frame& f) {
    {
        auto pass = Pass(tileCells_, Program(vyr::ProgramId::kTileCells), f);
        pass.Texture(0, "inputTexture", f.stageInput);
        pass.Draw();
    }
    {
        vyr::gl::Shader& reach = Program(vyr::ProgramId::kTileReach);
        auto pass = Pass(tileMap_, reach, f);
        pass.Texture(0, "cellTex", tileCells_.Texture());
        pass.Texture(1, "fieldTex", fieldPair_.Newest().Texture());
        reach.Set("inputSize", float(f.stageWidth), float(f.stageHeight));
        reach.Set("maxUV", f.maxU, f.maxV);
        reach.Set("renderSize", float(f.renderWidth), float(f.renderHeight));
        reach.Set("reach", tileReachX_, tileReachY_);
        reach.Set("tileSize", float(vyr::kTileSize));
        reach.Set("fieldLevel", tileLevel_);
        pass.Draw();
    }
}

void FXBase::MarkDrawnTiles(Frame& f) {
    // Depth only: the tiles that can show something get the depth of the
    // main program's quad; the others keep the cleared 1.0 and fail the
    // equality test.
    hostState_.UseDepthWrite();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    vyr::gl::Shader& depth = Program(vyr::ProgramId::kTileDepth);
    glUseProgram(depth.GetGLID());
    depth.SetSampler("fxTileMap", int(vyr::kTileMapUnit));
    vyr::gl::BindTexture(vyr::kTileMapUnit, tileMap_.Texture());
    vyr::DrawTileGrid(depth, Quad(), f.renderWidth, f.renderHeight, 1.0f);
    vyr::gl::UnbindTexture(vyr::kTileMapUnit);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    hostState_.UseDepthEqual();
}
