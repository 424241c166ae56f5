// Numbers the framework's C++ and its GLSL library must agree on, defined
// once, here. The GLSL side receives them as FX_* defines put ahead of the
// library text when a program is assembled (SharedConstantsBlock), so the
// planner that works out which tiles of the output can show something and
// the shaders that draw there cannot drift apart.
//
// Usage: C++ reads the constants; GLSL reads the defines of the same names
// (kInertiaCap is FX_INERTIA_CAP). An effect hands its own constants to its
// text the same way, with DefineBlock.
#pragma once

#include <initializer_list>
#include <string>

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

struct SharedConstant {
    const char* name;  // the GLSL define
    float value;
};

// "#define NAME value" lines, each value written as the shortest decimal
// that reads back as exactly the same float (always with a point or an
// exponent, so GLSL takes it as a float): a literal written in the shader
// and the define compile to the same bits.
std::string DefineBlock(std::initializer_list<SharedConstant> constants);

// The defines the framework's library reads.
std::string SharedConstantsBlock();

}  // namespace vyr
