// The tile map: which tiles of the output (kTileSize pixels a side) the
// effect can draw anything in, for effects that promise (SkipEmptyTiles) a
// transparent colour wherever the input is transparent and the mask field's
// large blur is 0 at the point they sample. Three small passes: every cell
// of the stage input (kCellSize texels a side) that holds coverage, the
// largest large blur of every block of the mask field (kFieldBlockSize
// texels a side), then per tile whether any input cell or field texel within
// reach of the tile holds anything.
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
// Reach is where around a pixel the picture can be sampled, as a box of
// offsets for each reader: the effect reads around the pixel displaced by
// inertia (at most kInertiaCap x Inertia in any direction), the framework's
// Studio 3D around the undisplaced pixel (its drop shadow up and to the
// left; fx/SharedConstants.h, the numbers the shaders read). Each reader has
// a level of the large blur at or below which it draws nothing: the effect
// names its own (EmptyFieldLevel; the brush's strokes follow levels well
// above 0), Studio 3D draws nothing below its shadow's start. Every read of
// the effect and of the looks at a skipped tile then finds no coverage and a
// field at or below its level, so the skipped tiles are exactly what the
// program would have written there.
//
// With Studio 3D the map also marks the drawn tiles its rim tube can reach
// (the costliest part of the look, and a band along the outline: a quarter
// of the drawn tiles of the benchmark's performer at 1920x1080). Those get a
// nearer depth, and the main pass draws them with the main program and the
// other drawn tiles with its variant built without the tube (FX_NO_RIM):
// where the tube cannot reach, the main program adds transparent black for
// it, which over() leaves exact, so every pixel is again what the one
// program would have written. A software rasterizer runs the tube's code on
// every pixel the program covers, whatever its condition says; a GPU skips
// it there either way.
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "fx/SharedConstants.h"
#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/TileGrid.h"
#include "platform/gl/TextureBinding.h"

namespace {

// The large blur strictly between levels[0] and levels[1] is where Studio 3D
// at this value can draw its rim tube (rimTubeBand and rimTubeReaches in
// common.glsl, with the tube's width, inset and lumpiness make3DPM gives it):
// elsewhere the tube's profile, 1 - |b - level| / halfWidth plus at most
// kRimNoiseSwing x lumpy of noise, stays at or below 0. The levels are
// widened by far more than the rounding of either side.
void RimTubeLevels(float studio, float levels[2]) {
    levels[0] = 1.0f;
    levels[1] = 0.0f;  // empty: no tube
    const float width = studio * vyr::kRimEdge;
    if (!(width > 0.001f)) return;
    const float halfWidth = vyr::kRimHalfWidthBase + vyr::kRimHalfWidthPerWidth * width;
    const float level = vyr::kRimLevelBase + vyr::kRimInset * vyr::kRimLevelPerInset;
    const float reach = halfWidth * (1.0f + vyr::kRimNoiseSwing * std::fabs(vyr::kRimLumpy) + 1e-3f) + 1e-3f;
    levels[0] = level - reach;
    levels[1] = level + reach;
}

}  // namespace

bool FXBase::TilesPossible(const vyr::FramePlan& p) {
    if (!skipEmptyTiles_ || neverSkipTiles_ || usesBrand || !p.person) return false;
    if (!FeatureReady(vyr::Feature::kTiles)) return false;

    // Where around a pixel the effect and the looks sample, in uv, lowest
    // offset first, with a small margin over the rounding of positions in
    // the shaders. The effect reads around the displaced pixel: the inertia
    // displacement, at most kInertiaCap x Inertia in any direction.
    float reach = 0.0f;
    if (genericInertia && p.inertia > 0.0f) {
        // Beyond this the displacement could reach most of the picture anyway.
        if (!(p.inertia <= 4.0f)) return false;
        reach = vyr::kInertiaCap * p.inertia;
    }
    constexpr float kMargin = 1e-4f;
    TileReach r;
    r.effect[0] = r.effect[1] = -reach - kMargin;
    r.effect[2] = r.effect[3] = reach + kMargin;
    // Field texels at or below this level count as empty for the effect.
    r.effectLevel = std::max(0.0f, EmptyFieldLevel());
    // Studio 3D reads around the undisplaced pixel, and draws nothing where
    // the effect is transparent and the blur there is at most its drop
    // shadow's start: the shadow samples up and to the left, the rim tube
    // and the relief within two field texels (the rim's tint, further
    // inside, only matters where the rim is drawn, on a high field).
    // Without it the looks' box stays empty (lowest above highest).
    const float studio = p.lean ? 0.0f : p.studio;
    if (studio > 0.001f) {
        // Up to Studio_3D 1 the rim tube cannot reach an empty field.
        if (studio > 1.0f) return false;
        const vyr::Fields::Output fields = fields_.Out();  // made by the plan before this
        const float texelX = 2.0f / float(fields.width), texelY = 2.0f / float(fields.height);
        r.look[0] = -std::max(vyr::kShadowOffsetX, texelX) - kMargin;
        r.look[1] = -texelY - kMargin;
        r.look[2] = texelX + kMargin;
        r.look[3] = std::max(vyr::kShadowOffsetY, texelY) + kMargin;
        r.lookLevel = vyr::kShadowStart;
        RimTubeLevels(studio, r.rimLevels);
    }
    tileReach_ = r;

    if (p.stageWidth <= 0 || p.stageHeight <= 0) return false;
    // Sizes that follow the host's: never a power of two, which the driver
    // would compile the programs reading them for anew (Extent). Each is read
    // by index or at its allocated size.
    constexpr auto kAnySize = vyr::gl::Extent::kNeverPowerOfTwo;
    const vyr::Fields::Output fields = fields_.Out();
    return tileCells_.Ensure(vyr::CellCount(p.stageWidth), vyr::CellCount(p.stageHeight), GL_RGBA8, false,
                             kAnySize) &&
           tileMap_.Ensure(vyr::TileCount(p.renderWidth), vyr::TileCount(p.renderHeight), GL_RGBA8, false,
                           kAnySize) &&
           tileFieldMax_.Ensure(vyr::FieldBlockCount(fields.width), vyr::FieldBlockCount(fields.height), GL_RGBA16F,
                                false, kAnySize);
}

void FXBase::RunTileMap(Frame& f) {
    {
        auto pass = Pass(tileCells_, Program(vyr::ProgramId::kTileCells), f);
        pass.Texture(0, "inputTexture", f.stageInput);
        pass.Draw();
    }
    {
        auto pass = Pass(tileFieldMax_, Program(vyr::ProgramId::kTileFieldMax), f);
        pass.Texture(0, "fieldTex", f.fields.mask);
        pass.Draw();
    }
    {
        vyr::gl::Shader& reach = Program(vyr::ProgramId::kTileReach);
        auto pass = Pass(tileMap_, reach, f);
        pass.Texture(0, "cellTex", tileCells_.Texture());
        pass.Texture(1, "fieldTex", f.fields.mask);
        pass.Texture(2, "fieldMax", tileFieldMax_.Texture());
        reach.Set("inputSize", float(f.plan.stageWidth), float(f.plan.stageHeight));
        reach.Set("maxUV", f.plan.maxU, f.plan.maxV);
        reach.Set("renderSize", float(f.plan.renderWidth), float(f.plan.renderHeight));
        const TileReach& r = tileReach_;
        reach.Set("effectBox", r.effect[0], r.effect[1], r.effect[2], r.effect[3]);
        reach.Set("effectLevel", r.effectLevel);
        reach.Set("lookBox", r.look[0], r.look[1], r.look[2], r.look[3]);
        reach.Set("lookLevel", r.lookLevel);
        reach.Set("tileSize", float(vyr::kTileSize));
        // Only a frame that splits the look needs its tiles marked.
        const float noRim[2] = {1.0f, 0.0f};
        const float* rim = f.plan.rimSplit ? r.rimLevels : noRim;
        reach.Set("rimLevels", rim[0], rim[1]);
        pass.Draw();
    }
}

void FXBase::MarkDrawnTiles(Frame& f) {
    // The tiles that can show something: the spans of each row of tiles.
    // Split at the rim tube's reach, the tiles it can reach among them get
    // the nearest depth, in front of a full-screen quad's, which the main
    // program without the tube meets with the equal test where the tube
    // cannot reach, and the main program behind the marks where it can.
    if (!f.plan.rimSplit) {
        MarkSpans(f);
        return;
    }
    // (With Studio 3D split, tiles are skipped: f.plan.tiles.)
    vyr::gl::Shader& depth = Program(vyr::ProgramId::kRimDepth);
    glUseProgram(depth.GetGLID());
    depth.SetSampler("tileMap", 0);
    depth.Set("tileSize", float(vyr::kTileSize));
    vyr::gl::BindTexture(0, tileMap_.Texture());
    MarkSpans(f, &depth);
    vyr::gl::UnbindTexture(0);
}

void FXBase::MarkSpans(const Frame& f, vyr::gl::Shader* program) {
    // Depth only: the spans get the depth of a full-screen quad (or the one
    // the program gives them); the rest keeps the cleared 1.0 and fails the
    // equality test.
    hostState_.Use(vyr::DrawMode::kDepthMarks);
    vyr::gl::Shader& depth = program ? *program : Program(vyr::ProgramId::kSpanDepth);
    glUseProgram(depth.GetGLID());
    // Without tiles skipped, over the whole target: every row's span is all
    // of it.
    DrawTileSpans(depth, f.plan.renderWidth, f.plan.renderHeight, 0.0f, 0.0f, !f.plan.tiles);
    hostState_.Use(vyr::DrawMode::kOnMarks);
}

void FXBase::DrawTileSpans(vyr::gl::Shader& program, int width, int height, float marginU, float marginV,
                           bool allTiles) {
    const vyr::SpanGrid grid = vyr::CellGrid(vyr::kTileSize, width, height, marginU, marginV);
    program.SetSampler("fxTileMap", int(vyr::kTileMapUnit));
    program.Set("fxTileGrid", float(grid.columns), float(grid.rows), grid.cellU, grid.cellV);
    program.Set("fxSpanMargin", grid.marginU, grid.marginV);
    program.Set("fxAllTiles", allTiles ? 1.0f : 0.0f);
    vyr::gl::BindTexture(vyr::kTileMapUnit, tileMap_.Texture());
    Quad().DrawCells(grid.rows);
    vyr::gl::UnbindTexture(vyr::kTileMapUnit);
}

void FXBase::ClearHostViewport(const Frame& f) {
    // Scissored to the viewport (within the caller's own clip, when it has
    // one), without touching the clear colour the host may rely on.
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLint box[4] = {0, 0, 0, 0};
    if (!f.plan.options.clipped) {
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glScissor(f.plan.hostViewport[0], f.plan.hostViewport[1], f.plan.hostViewport[2], f.plan.hostViewport[3]);
        glEnable(GL_SCISSOR_TEST);
    }
    glClearBufferfv(GL_COLOR, 0, kTransparent);
    if (!f.plan.options.clipped) {
        glDisable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
    }
}
