// Numbers the framework's C++ and its GLSL must agree on, defined once,
// here. The GLSL side receives them as FX_* defines (SharedConstantsBlock)
// put ahead of the library text when an effect's program is assembled and
// after the #version line of every pass (BuildPassText), so the C++ that
// plans and sizes the passes (which tiles of the output can show something,
// the targets of the tile map and of debris) and the shaders that run them
// cannot drift apart.
//
// Usage: C++ reads the constants; GLSL reads the defines of the same names
// (kInertiaCap is FX_INERTIA_CAP, kCellSize FX_CELL_SIZE). A float constant
// is a float define, an int constant an int define: a shader that needs an
// int constant as a float writes float( FX_CELL_SIZE ), which the compiler
// folds to the literal. An effect hands its own constants to its text the
// same way, with DefineBlock.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace vyr {

// The largest body displacement the inertia look applies, in uv: the main
// wrapper caps the spring's displacement at this length.
inline constexpr float kInertiaCap = 0.02f;

// Studio 3D's drop shadow: it samples the large blur this far up (y) and to
// the left (x) of a pixel, in uv, and casts nothing where that blur is at or
// below kShadowStart. Its other reads (the contact shadow, the rim's tint)
// lie closer.
inline constexpr float kShadowOffsetX = 0.02f;
inline constexpr float kShadowOffsetY = 0.032f;
inline constexpr float kShadowStart = 0.05f;

// Studio 3D's rim tube (rimTubeBand and rimTubeReaches in common.glsl): a
// tube kRimEdge x Studio_3D wide, inset by kRimInset, lumpy by kRimLumpy. It
// follows the level kRimLevelBase + inset x kRimLevelPerInset of the large
// blur, with a half width of kRimHalfWidthBase + width x kRimHalfWidthPerWidth
// in blur units, widened by its noise by at most kRimNoiseSwing x lumpy of
// that half width. The tile map works out from these where the tube can be
// drawn at all (RimTubeLevels).
inline constexpr float kRimEdge = 0.6f;
inline constexpr float kRimInset = 0.35f;
inline constexpr float kRimLumpy = 0.55f;
inline constexpr float kRimLevelBase = 0.5f;
inline constexpr float kRimLevelPerInset = 0.2f;
inline constexpr float kRimHalfWidthBase = 0.05f;
inline constexpr float kRimHalfWidthPerWidth = 0.14f;
inline constexpr float kRimNoiseSwing = 0.6f;

// The tile map's first step finds coverage in cells of kCellSize x kCellSize
// texels of the stage input (tiles_occupancy.glsl, one texel per cell), and
// the step after reads those cells (tiles_reach.glsl).
inline constexpr int kCellSize = 8;

// The tile map rules out blocks of kFieldBlockSize x kFieldBlockSize texels
// of the mask field at a glance: tiles_field_max.glsl writes the largest
// large blur of each, tiles_reach.glsl reads them.
inline constexpr int kFieldBlockSize = 4;

// Debris pieces: the simulation keeps one texel a piece in targets of
// kDebrisPieces x 1, and the render pass goes over that many. Its sets of
// pieces are laid out for exactly this many (three words of 32 bits; the
// tile lists' four channels of 24, debris_tiles.glsl).
inline constexpr int kDebrisPieces = 96;

// The debris atlas holds a picture per piece in kDebrisAtlasColumns x
// kDebrisAtlasRows tiles, piece i in column i mod kDebrisAtlasColumns and
// row i / kDebrisAtlasColumns: debris_atlas.glsl writes them, the render
// pass reads them.
inline constexpr int kDebrisAtlasColumns = 12;
inline constexpr int kDebrisAtlasRows = 8;
static_assert(kDebrisAtlasColumns * kDebrisAtlasRows == kDebrisPieces, "a tile of the atlas for every piece");

struct SharedConstant {
    SharedConstant(const char* name, float value) : name(name), value(value) {}
    SharedConstant(const char* name, int value) : name(name), value(value) {}
    const char* name;  // the GLSL define
    std::variant<float, int> value;
};

// "#define NAME value" lines. A float is written as the shortest decimal
// that reads back as exactly the same float, always with a point or an
// exponent, so GLSL takes it as a float; an int as a plain decimal, so GLSL
// takes it as an int: a literal written in the shader and the define
// compile to the same bits.
std::string DefineBlock(const std::vector<SharedConstant>& constants);

// The numbers above that the framework's GLSL reads, with their defines' names.
const std::vector<SharedConstant>& SharedConstantTable();

// Their defines (DefineBlock of SharedConstantTable).
std::string SharedConstantsBlock();

}  // namespace vyr
