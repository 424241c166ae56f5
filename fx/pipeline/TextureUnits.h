// The texture units of the framework's passes, in one table. Effects read
// the fields under fixed sampler names; the main pass binds each on its unit
// below (the samplers are pointed at them at run time, so GLSL needs no copy
// of this table). The other passes bind their inputs from unit 0 up.
#pragma once

namespace vyr {

enum TextureUnit : unsigned {
    kInputUnit = 0,     // inputTexture: the stage input (in every pass that reads it)
    kMaskUnit = 1,      // maskField
    kSlopesUnit = 2,    // fieldSlopes
    kMaskSlopesUnit = 7,  // fieldMaskSlopes
    kMotionUnit = 3,    // motionField
    kPreUnit = 4,       // preTex
    kPhysUnit = 5,      // physField
    kRevealUnit = 6,    // revealField
    kStateUnit = 8,     // stateTex
    kEchoUnit = 9,      // echoTex0..echoTex3: 9 to 12
    kTileMapUnit = 13,  // the tile map, while the main pass's depth is marked
    kInertiaUnit = 15,  // inertiaField
};

constexpr unsigned Bit(unsigned unit) { return 1u << unit; }

// Units where a pass may bind the host's input texture: the stage input's,
// and the reveal unit, which holds the stage input until the reveal has a
// field of its own. The host's texture is read there through the plugin's
// own sampler.
constexpr unsigned kHostInputUnits = Bit(kInputUnit) | Bit(kRevealUnit);

// Units the framework's programs sample in every frame: 0 to 7 (every pass
// binds its inputs from unit 0 up), the tile map and the inertia field. The
// memory passes add theirs (kMemoryUnits) where the effect uses them.
constexpr unsigned kFrameUnits = 0xFFu | Bit(kTileMapUnit) | Bit(kInertiaUnit);
constexpr unsigned kStateUnits = Bit(kStateUnit);
constexpr unsigned kEchoUnits = 0xFu << kEchoUnit;

}  // namespace vyr
