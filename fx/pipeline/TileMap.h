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
// Where around a pixel each reader samples is the plan's (TileReach.h).
//
// With Studio 3D the map also marks the drawn tiles its rim tube can reach
// (the costliest part of the look, and a band along the outline: a quarter
// of the drawn tiles of the benchmark's performer at 1920x1080). Those get
// depth 0, the near quad's, and the main pass draws them with the main
// program and the near quad, and the other drawn tiles with its variant
// built without the tube (FX_NO_RIM) and the quad, both under the equal
// test, so the main program meets one state split or not:
// where the tube cannot reach, the main program adds transparent black for
// it, which over() leaves exact, so every pixel is again what the one
// program would have written. A software rasterizer runs the tube's code on
// every pixel the program covers, whatever its condition says; a GPU skips
// it there either way.
//
// A unit that owns its three targets; what it draws from (the stage input,
// the mask field) and where the readers reach are given each frame.
//
// Usage, one frame:
//   ok = map.Prepare(sizes);                  // the plan, where tiles may be skipped
//   map.Run(pass, pipelines, inputs, reach);  // the frame's map
//   map.Mark(pass, spanDepth, rimDepth, width, height, allTiles);
//   map.DrawSpans(quad, program, width, height, marginU, marginV);  // the blits
// map.Forget() when frames are forgotten, map.Release() when GL is released.
#pragma once

#include "fx/pipeline/HostGlState.h"
#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/TileReach.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"

namespace vyr {

class TileMap {
public:
    TileMap();

    // The targets for a stage input, an output and a field of these sizes.
    bool Prepare(int stageWidth, int stageHeight, int renderWidth, int renderHeight, int fieldWidth,
                 int fieldHeight);

    struct Pipelines {
        const Pipeline& cells;
        const Pipeline& fieldMax;
        const Pipeline& reach;
    };
    struct Inputs {
        GLuint stageInput = 0, maskField = 0;
        int stageWidth = 0, stageHeight = 0;
        float maxU = 1.0f, maxV = 1.0f;
        int renderWidth = 0, renderHeight = 0;
        bool rimSplit = false;  // the drawn tiles the rim tube reaches are marked apart
    };
    // The map alone, for a frame that marks every tile without skipping any
    // (Mark with allTiles reads none of it, but its pipeline has the map's
    // texture on its unit, so it must exist).
    bool PrepareMap(int renderWidth, int renderHeight);
    void Run(const PassContext& pass, const Pipelines& pipelines, const Inputs& in, const TileReach& reach);

    // With the main pass's target bound and its depth cleared to 1: depth
    // over the spans of tiles that can show something (every tile where
    // allTiles), under the marks' pipeline. With rimDepth, the tiles the rim
    // tube reaches are marked at depth 0 instead, for the main program drawn
    // there with the near quad (ScreenQuad::DrawNear) after its variant
    // without the tube drawn with the quad: both under the equal test.
    void Mark(const PassContext& pass, const Pipeline& spanDepth, const Pipeline* rimDepth, int width, int height,
              bool allTiles) const;
    // The program current, with its vertex stage spans_vertex.glsl: a quad
    // over each row's span of tiles that can show something (every tile of
    // the row where allTiles), of a width x height output, each grown by the
    // margin (uv).
    void DrawSpans(const gl::ScreenQuad& quad, gl::Shader& program, int width, int height, float marginU,
                   float marginV, bool allTiles = false) const;

    void Forget();  // the cells and the map cleared
    void Release();

private:
    gl::RenderTarget cells_, map_;
    gl::RenderTarget fieldMax_;  // the largest large blur of each block of field texels
};

}  // namespace vyr
