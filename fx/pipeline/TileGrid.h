// The output as a grid of 16 x 16 pixel tiles: the tile map of the main pass
// and debris's tile lists both use it, and both draw through DrawTileGrid
// with a program whose vertex stage is tiles_vertex.glsl (six vertices per
// tile, in one draw; a tile whose class in fxTileMap differs from the one
// asked for collapses and draws nothing).
#pragma once

#include "fx/SharedConstants.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"

namespace vyr {

constexpr int kTileSize = 16;

// Tiles along a side of so many pixels (the last one may be cut short).
constexpr int TileCount(int pixels) { return pixels > 0 ? (pixels + kTileSize - 1) / kTileSize : 0; }

// Cells of kCellSize texels along a side of so many texels of the stage
// input (fx/SharedConstants.h), and blocks of kFieldBlockSize along a side of
// the mask field: the tile map's first steps write one texel for each.
constexpr int CellCount(int texels) { return texels > 0 ? (texels + kCellSize - 1) / kCellSize : 0; }
constexpr int FieldBlockCount(int texels) {
    return texels > 0 ? (texels + kFieldBlockSize - 1) / kFieldBlockSize : 0;
}

// Rows of tiles over an output, in its uv, for the passes drawn over the
// spans of the tile map's rows with spans_vertex.glsl as their vertex stage.
struct SpanGrid {
    int columns = 0, rows = 0;
    float cellU = 0.0f, cellV = 0.0f;      // one cell's width and height in uv
    float marginU = 0.0f, marginV = 0.0f;  // uv added to each side of a span
};

// The grid of cellSize-pixel cells (tiles) over a width x height output.
inline SpanGrid CellGrid(int cellSize, int width, int height, float marginU = 0.0f, float marginV = 0.0f) {
    const int w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    SpanGrid g;
    g.columns = (w + cellSize - 1) / cellSize;
    g.rows = height > 0 ? (h + cellSize - 1) / cellSize : 0;
    g.cellU = float(cellSize) / float(w);
    g.cellV = float(cellSize) / float(h);
    g.marginU = marginU;
    g.marginV = marginV;
    return g;
}

// With the program current and its fxTileMap sampler set (unless every tile
// is drawn): the tiles of a width x height output whose class is tileClass
// (1 the tiles that draw, 0 the empty ones, -1 every tile), in a map that
// stacks so many bands of the grid's rows.
inline void DrawTileGrid(gl::Shader& program, const gl::ScreenQuad& quad, int width, int height, float tileClass,
                         int bands) {
    const int columns = TileCount(width), rows = TileCount(height);
    program.Set("fxTileGrid", float(columns), float(rows), float(kTileSize) / float(width > 0 ? width : 1),
                float(kTileSize) / float(height > 0 ? height : 1));
    program.Set("fxTileClass", tileClass);
    program.Set("fxTileBands", float(bands));
    quad.DrawCells(columns * rows);
}

}  // namespace vyr
