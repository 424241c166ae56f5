// The echo history, for effects that ask for it (FXBase::EnableHistory): up
// to four past frames of the stage input, each captured at an interval, at a
// fraction of the announced viewport, for the main pass to read. A unit of
// its own: it owns its targets and what it carries from frame to frame (which
// target the next capture takes, when each was taken), takes what it reads
// as values and is forgotten or released on its own.
//
// Usage, one frame:
//   fresh = echo.Prepare(width, height, count);        // the plan: targets at the size
//   echo.Capture(pass, copyPipeline, stageInput, maxU, maxV, hostTime, interval, fresh);
//   units = echo.Bind(mainProgram, hostTime);           // the main pass
// and echo.Release() when frames are forgotten or GL is released.
#pragma once

#include "fx/pipeline/PassKit.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/Shader.h"

namespace vyr {

class EchoHistory {
public:
    static constexpr int kMaxCount = 4;

    EchoHistory();
    // The targets for count echoes of width x height; true where they were
    // made anew (then the next capture refills every echo). A size of 0: they
    // could not be had, and the history draws nothing.
    bool Prepare(int width, int height, int count);
    // Captures the stage input into the next echo when the interval is up,
    // into every echo when forced: fresh targets, a pause of over 1.5 s, a
    // jump back or a host time without a value (which is not kept as the
    // last capture, or no capture would ever come due).
    void Capture(const PassContext& pass, const Pipeline& copy, GLuint stageInput, float maxU, float maxV,
                 double now, float interval, bool fresh);
    // Binds the echoes for the main program, newest first (with fewer than
    // four, the higher names repeat the oldest), with their ages; returns
    // the units bound.
    unsigned Bind(gl::Shader& main, double now) const;
    // Targets and carry as before the first frame.
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int NextWrite() const { return write_; }
    GLuint Texture(int i) const { return targets_[i].Texture(); }
    double CaptureTime(int i) const { return captureTimes_[i]; }

private:
    gl::RenderTarget targets_[kMaxCount];
    int count_ = 0, width_ = 0, height_ = 0;
    int write_ = 0;             // the echo the next capture takes
    double lastCapture_ = -1.0;  // host time of the last capture, -1 for none
    double captureTimes_[kMaxCount] = {0, 0, 0, 0};
};

}  // namespace vyr
