// The per-instance frame clock behind the standard uniforms time, deltaTime
// and frame. It runs on a steady clock from the instance's construction, or,
// when FX_DEMO_CLOCK is set in the environment, follows the host's own time.
#pragma once

#include <cstdint>

namespace vyr {

class FrameClock {
public:
    FrameClock();

    // Once per host frame, before any uniform is sent.
    void Advance(double hostTime);

    int Frame() const { return frame_; }
    float Time() const { return time_; }
    float DeltaTime() const { return deltaTime_; }

    // Nanoseconds since a fixed origin; replaceable so tests can drive it.
    using NowFn = int64_t (*)();
    static void SetNowForTesting(NowFn now);
    // Whether the demo clock is on (read from the environment once per process).
    static bool DemoClock();
    // Forces the demo clock on (1) or off (0) in tests; -1 follows the environment.
    static void SetDemoClockForTesting(int state);

private:
    int frame_ = 0;
    float time_ = 0.0f;
    float deltaTime_ = 0.0f;
    float previousTime_ = 0.0f;
    int64_t start_;
};

}  // namespace vyr
