// The debris materials: one row of numbers per material that decides how its
// pieces are born, move, collide and look. The "Material" option picks a row.
#pragma once

#include <cstdint>

namespace vyr {

// One material. The m* fields reach the debris shaders as uniforms of the
// same names; collide multiplies "Collide" to give mCollide.
struct DebrisMaterial {
    float mG;        // gravity at birth (frame heights / s^2); [0, 0.5) gives a small random one
    float mTau;      // drag time constant (s) at the middle size
    float mInherit;  // share of the body velocity taken at birth
    float mPop;      // push out along the surface normal, and depth speed, at birth
    float mSpin;     // spin and flip speeds at birth
    float mFlutA;    // sideways flutter amplitude (frame heights)
    float mFlutW;    // flutter angular frequency (rad / s)
    float mStretch;  // stretch along the travel direction with speed
    float mExpand;   // growth over the piece's life
    float mTwinkle;  // flicker depth of light and spark shapes
    float mAdditive; // emissive share of the cloud shape
    float mLife;     // nominal lifetime (s)
    float mSizeMin;  // size range (half edge, frame heights)
    float mSizeMax;
    float mSpawn;    // birth rate factor
    float mDrip;     // above 0: still undersides release drips
    float mQuant;    // above 0.5: pieces snap to a grid of their own size
    float mTurb;     // random-walk turbulence
    int32_t mShape;  // 0 fragment, 1 polygon, 2 leaf, 3 drop, 4 cloud, 5 light, 6 spark, 7 grain, 8 digital
    float mSizeBy;   // violent movement pushes size towards max (> 0) or min (< 0)
    float mRest;     // restitution at body, floor and walls
    float mFric;     // friction at body and floor
    float collide;   // 0: the material passes through everything
};

constexpr int kDebrisMaterialCount = 10;

// Rows in the order of the "Material" entries after "None" and "Auto":
// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
extern const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount];

// The row for a "Material" index (already rounded): entry 1 "Auto" takes the
// effect's default row, entries 2.. map to rows 0..; always within 0..9.
int DebrisMaterialRow(int material, int defaultMaterial);

}  // namespace vyr
