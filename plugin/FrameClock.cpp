#include "plugin/FrameClock.h"

#include <chrono>
#include <cmath>

#include "platform/os/Platform.h"

namespace vyr {

namespace {
// A steady clock: a change of the computer's wall clock cannot make deltaTime
// negative in the middle of a show.
int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
FrameClock::NowFn g_now = &SteadyNow;
int g_demoOverride = -1;
}  // namespace

void FrameClock::SetNowForTesting(NowFn now) { g_now = now ? now : &SteadyNow; }

bool FrameClock::DemoClock() {
    static const bool on = os::HasEnv("FX_DEMO_CLOCK");  // thread-safe, once per process
    return g_demoOverride < 0 ? on : g_demoOverride != 0;
}

void FrameClock::SetDemoClockForTesting(int state) { g_demoOverride = state; }

FrameClock::FrameClock() : start_(g_now()) {}

void FrameClock::Advance(double hostTime) {
    ++frame_;
    if (DemoClock()) {
        // The host timeline, wrapped every 4096 s so float time keeps its
        // precision; steps are clamped so a jump or a wrap cannot fling
        // time-based animation.
        float t = float(std::fmod(hostTime, 4096.0));
        float d = t - previousTime_;
        time_ = t;
        deltaTime_ = d > 0.25f ? 0.25f : (d > 0.0f ? d : 0.0f);
        previousTime_ = t;
    } else {
        int64_t n = g_now() - start_;
        float t = float(n) / 1000000.0f / 1000.0f;
        deltaTime_ = t - previousTime_;
        time_ = t;
        previousTime_ = t;
    }
}

}  // namespace vyr
