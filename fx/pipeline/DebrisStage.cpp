// The "debris" group: what debris needs from the frame, handed to it after
// the main pass drew the effect into its capture (fx/debris/Debris.cpp
// simulates, captures the newborn pieces and composes into the host).
#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunDebris(Frame& f) {
    vyr::DebrisFrame d;
    d.hostFbo = f.plan.hostFbo;
    for (int i = 0; i < 4; ++i) d.hostViewport[i] = f.plan.hostViewport[i];
    d.maskField = f.fields.mask;
    d.physField = f.fields.phys;
    d.motionField = f.fields.motion;
    d.dt = f.plan.step;
    d.amount = f.plan.debrisAmount;
    d.inertia = f.plan.inertia;
    d.collide = f.plan.collide;
    d.ground = f.plan.ground;
    d.material = f.plan.material;
    d.defaultMaterial = defaultMaterial;
    d.hostState = &hostState_;  // its final draw lands under the host's blending
    debris_.Step(d, Quad());
}
