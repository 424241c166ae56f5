// Where around a pixel the effect and the framework's looks can sample the
// picture, for the tile map (TileMap.h), decided with the frame's plan.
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
#pragma once

namespace vyr {

// Offsets in uv (lowest xy, highest zw) and the field level below which
// each reader draws nothing.
struct TileReach {
    float effect[4] = {0, 0, 0, 0};
    float effectLevel = 0.0f;
    float look[4] = {1, 1, 0, 0};  // empty
    float lookLevel = 0.0f;
    float rimLevels[2] = {1, 0};  // large blur between which Studio 3D's rim tube can be drawn (empty)
    // Studio 3D's rim tube can be drawn somewhere (the levels are not empty).
    bool RimReaches() const { return rimLevels[0] <= rimLevels[1]; }
};

// What the reach depends on this frame.
struct TileReachInputs {
    bool inertiaMoves = false;  // the effect reads around the pixel displaced by inertia
    float inertia = 0.0f;
    float effectLevel = 0.0f;   // the effect's EmptyFieldLevel
    float studio = 0.0f;        // Studio_3D as drawn this frame (0 in a lean frame)
    int fieldWidth = 1, fieldHeight = 1;
};

// False where the readers could reach too far for skipping tiles to pay
// (then no tile is skipped).
bool TileReachFor(const TileReachInputs& in, TileReach* out);

}  // namespace vyr
