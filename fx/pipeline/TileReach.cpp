#include "fx/pipeline/TileReach.h"

#include <algorithm>
#include <cmath>

#include "fx/SharedConstants.h"

namespace vyr {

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
    const float width = studio * kRimEdge;
    if (!(width > 0.001f)) return;
    const float halfWidth = kRimHalfWidthBase + kRimHalfWidthPerWidth * width;
    const float level = kRimLevelBase + kRimInset * kRimLevelPerInset;
    const float reach = halfWidth * (1.0f + kRimNoiseSwing * std::fabs(kRimLumpy) + 1e-3f) + 1e-3f;
    levels[0] = level - reach;
    levels[1] = level + reach;
}

}  // namespace

bool TileReachFor(const TileReachInputs& in, TileReach* out) {
    // Where around a pixel the effect and the looks sample, in uv, lowest
    // offset first, with a small margin over the rounding of positions in
    // the shaders. The effect reads around the displaced pixel: the inertia
    // displacement, at most kInertiaCap x Inertia in any direction.
    float reach = 0.0f;
    if (in.inertiaMoves && in.inertia > 0.0f) {
        // Beyond this the displacement could reach most of the picture anyway.
        if (!(in.inertia <= 4.0f)) return false;
        reach = kInertiaCap * in.inertia;
    }
    constexpr float kMargin = 1e-4f;
    TileReach r;
    r.effect[0] = r.effect[1] = -reach - kMargin;
    r.effect[2] = r.effect[3] = reach + kMargin;
    // Field texels at or below this level count as empty for the effect.
    r.effectLevel = std::max(0.0f, in.effectLevel);
    // Studio 3D reads around the undisplaced pixel, and draws nothing where
    // the effect is transparent and the blur there is at most its drop
    // shadow's start: the shadow samples up and to the left, the rim tube
    // and the relief within two field texels (the rim's tint, further
    // inside, only matters where the rim is drawn, on a high field).
    // Without it the looks' box stays empty (lowest above highest).
    if (in.studio > 0.001f) {
        // Up to Studio_3D 1 the rim tube cannot reach an empty field.
        if (in.studio > 1.0f) return false;
        const float texelX = 2.0f / float(in.fieldWidth), texelY = 2.0f / float(in.fieldHeight);
        r.look[0] = -std::max(kShadowOffsetX, texelX) - kMargin;
        r.look[1] = -texelY - kMargin;
        r.look[2] = texelX + kMargin;
        r.look[3] = std::max(kShadowOffsetY, texelY) + kMargin;
        r.lookLevel = kShadowStart;
        RimTubeLevels(in.studio, r.rimLevels);
    }
    *out = r;
    return true;
}

}  // namespace vyr
