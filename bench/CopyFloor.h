// The copy floor: one full-screen textured copy at the output's size, the
// physical least an effect that touches every pixel once can cost on this
// machine. Frame times are reported as multiples of it, which says more than
// milliseconds when machines differ.
//
//   CopyFloor floor;
//   if (floor.Init()) ms = floor.Measure(fbo, width, height, inputTexture, frames);
//   floor.Release();  // with the context still current
#pragma once

namespace vyrbench {

class CopyFloor {
public:
    bool Init();
    // Median milliseconds of `frames` copies of `texture` into fbo (RGBA8,
    // width x height), each with the GPU idle before it and finished after it.
    // Leaves the GL state at its defaults; 0 when Init failed.
    double Measure(unsigned fbo, int width, int height, unsigned texture, int frames);
    void Release();

private:
    unsigned program_ = 0, vao_ = 0;
    int srcLocation_ = -1;
};

}  // namespace vyrbench
