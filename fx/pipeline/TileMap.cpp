#include "fx/pipeline/TileMap.h"

#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/TileGrid.h"
#include "platform/gl/TextureBinding.h"

namespace vyr {

TileMap::TileMap() {
    cells_.SetLabel("vyr tile cells");
    map_.SetLabel("vyr tile map");
    fieldMax_.SetLabel("vyr tile field blocks");
}

bool TileMap::Prepare(int stageWidth, int stageHeight, int renderWidth, int renderHeight, int fieldWidth,
                      int fieldHeight) {
    if (stageWidth <= 0 || stageHeight <= 0) return false;
    // Sizes that follow the host's: never a power of two, which the driver
    // would compile the programs reading them for anew (Extent). Each is read
    // by index or at its allocated size.
    constexpr auto kAnySize = gl::Extent::kNeverPowerOfTwo;
    return cells_.Ensure(CellCount(stageWidth), CellCount(stageHeight), GL_RGBA8, false, kAnySize) &&
           map_.Ensure(TileCount(renderWidth), TileCount(renderHeight), GL_RGBA8, false, kAnySize) &&
           fieldMax_.Ensure(FieldBlockCount(fieldWidth), FieldBlockCount(fieldHeight), GL_RGBA16F, false, kAnySize);
}

bool TileMap::PrepareMap(int renderWidth, int renderHeight) {
    if (map_.Exists()) return true;  // of any size: no texel of it is read
    return map_.Ensure(TileCount(renderWidth), TileCount(renderHeight), GL_RGBA8, false,
                       gl::Extent::kNeverPowerOfTwo);
}

void TileMap::Run(const PassContext& ctx, const Pipelines& pipelines, const Inputs& in, const TileReach& r) {
    {
        auto pass = ctx.Pass(cells_, pipelines.cells);
        pass.Texture(0, "inputTexture", in.stageInput);
        pass.Draw();
    }
    {
        auto pass = ctx.Pass(fieldMax_, pipelines.fieldMax);
        pass.Texture(0, "fieldTex", in.maskField);
        pass.Draw();
    }
    {
        auto pass = ctx.Pass(map_, pipelines.reach);
        gl::Shader& reach = pass.Program();
        pass.Texture(0, "cellTex", cells_.Texture());
        pass.Texture(1, "fieldTex", in.maskField);
        pass.Texture(2, "fieldMax", fieldMax_.Texture());
        reach.Set("inputSize", float(in.stageWidth), float(in.stageHeight));
        reach.Set("maxUV", in.maxU, in.maxV);
        reach.Set("renderSize", float(in.renderWidth), float(in.renderHeight));
        reach.Set("effectBox", r.effect[0], r.effect[1], r.effect[2], r.effect[3]);
        reach.Set("effectLevel", r.effectLevel);
        reach.Set("lookBox", r.look[0], r.look[1], r.look[2], r.look[3]);
        reach.Set("lookLevel", r.lookLevel);
        reach.Set("tileSize", float(kTileSize));
        // Only a frame that splits the look needs its tiles marked.
        const float noRim[2] = {1.0f, 0.0f};
        const float* rim = in.rimSplit ? r.rimLevels : noRim;
        reach.Set("rimLevels", rim[0], rim[1]);
        pass.Draw();
    }
}

void TileMap::Mark(const PassContext& ctx, const Pipeline& spanDepth, const Pipeline* rimDepth, int width,
                   int height, bool allTiles) const {
    // The tiles that can show something: the spans of each row of tiles.
    // Split at the rim tube's reach, the tiles it can reach among them get
    // depth 0, the near quad's; the main program without the tube meets the
    // others with the equal test at the quad's depth, the main program those
    // the tube can reach at the near quad's.
    // Depth only: the spans get the depth of a full-screen quad (or the one
    // the rim's program gives them); the rest keeps the cleared 1.0 and
    // fails the equality test.
    const Pipeline& marks = rimDepth ? *rimDepth : spanDepth;
    ApplyPipeline(marks, ctx.state);
    gl::Shader& depth = *marks.program;
    if (rimDepth) {
        depth.SetSampler("tileMap", 0);
        depth.Set("tileSize", float(kTileSize));
        gl::BindTexture(0, map_.Texture());
    }
    // Without tiles skipped, over the whole target: every row's span is all
    // of it.
    DrawSpans(ctx.quad, depth, width, height, 0.0f, 0.0f, allTiles);
    if (rimDepth) gl::UnbindTexture(0);
}

void TileMap::DrawSpans(const gl::ScreenQuad& quad, gl::Shader& program, int width, int height, float marginU,
                        float marginV, bool allTiles) const {
    const SpanGrid grid = CellGrid(kTileSize, width, height, marginU, marginV);
    program.SetSampler("fxTileMap", int(kTileMapUnit));
    program.Set("fxTileGrid", float(grid.columns), float(grid.rows), grid.cellU, grid.cellV);
    program.Set("fxSpanMargin", grid.marginU, grid.marginV);
    program.Set("fxAllTiles", allTiles ? 1.0f : 0.0f);
    gl::BindTexture(kTileMapUnit, map_.Texture());
    quad.DrawCells(grid.rows);
    gl::UnbindTexture(kTileMapUnit);
}

void TileMap::Forget() {
    for (gl::RenderTarget* t : {&cells_, &map_})
        if (t->Exists()) t->ClearToTransparent();
}

void TileMap::Release() {
    cells_.Release();
    map_.Release();
    fieldMax_.Release();
}

}  // namespace vyr
