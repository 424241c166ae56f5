/*
 * Keeps a ring of past pictures in up to four targets. Prepare sizes them, and its result must
 * reach Capture as fresh, because a forced capture is what fills every new target and rewinds
 * write_. Capture advances write_, and Bind counts back from it to order the echoes by age. A
 * width_ of 0 switches both off.
 */
#include "fx/pipeline/EchoHistory.h"

#include <algorithm>
#include <cmath>

#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/TextureBinding.h"

namespace vyr {

EchoHistory::EchoHistory() {
    for (gl::RenderTarget& t : targets_) t.SetLabel("vyr echo");
}

bool EchoHistory::Prepare(int width, int height, int count) {
    count = std::clamp(count, 0, kMaxCount);
    if (width == width_ && height == height_ && count == count_ && targets_[0].Exists()) return false;
    bool ok = count > 0;
    for (int i = 0; i < kMaxCount; ++i) {
        // After one failure ok stays false, so the later targets are released rather than tried.
        if (i < count && ok)
            ok = targets_[i].Ensure(width, height, GL_RGBA8);
        else
            targets_[i].Release();
    }
    count_ = count;
    // A stored 0 makes the next call with a real size miss the early return and try again.
    width_ = ok ? width : 0;
    height_ = ok ? height : 0;
    return true;
}

void EchoHistory::Capture(const PassContext& pass, const Pipeline& copy, GLuint stageInput, float maxU, float maxV,
                          double now, float interval, bool fresh) {
    const bool timeValid = std::isfinite(now);
    const double last = lastCapture_;
    const bool forced = fresh || !timeValid || last < 0.0 || now < last || now - last > 1.5;
    if (width_ <= 0 || !(forced || now - last >= double(interval))) return;

    auto capture = [&](int i) {
        auto scope = pass.Pass(targets_[i], copy);
        scope.Texture(0, "inputTexture", stageInput);
        scope.Program().Set("maxUV", maxU, maxV);
        scope.Draw();
        captureTimes_[i] = now;
    };
    if (forced) {
        for (int i = 0; i < count_; ++i) capture(i);
        write_ = 0;
    } else {
        capture(write_);
        write_ = (write_ + 1) % count_;
    }
    // The -1 makes the next capture forced, whatever its time.
    lastCapture_ = timeValid ? now : -1.0;
}

unsigned EchoHistory::Bind(gl::Shader& main, double now) const {
    if (width_ <= 0) return 0;
    static const char* const kNames[kMaxCount] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
    unsigned bound = 0;
    float age[kMaxCount];
    for (int i = 0; i < kMaxCount; ++i) {
        // Adding count_ lifts C++'s negative remainder: with write_ 1 and count_ 3, i = 0 to 3
        // gives 0, 2, 1, 1.
        const int index = ((write_ - 1 - std::min(i, count_ - 1)) % count_ + count_) % count_;
        const unsigned unit = kEchoUnit + unsigned(i);
        gl::BindTexture(unit, targets_[index].Texture());
        main.SetSampler(kNames[i], int(unit));
        bound |= Bit(unit);
        const double a = now - captureTimes_[index];
        // A NaN difference also fails this test and gives age 0.
        age[i] = a > 0.0 ? float(a) : 0.0f;
    }
    main.Set("echoAge", age[0], age[1], age[2], age[3]);
    main.Set("echoCount", count_);
    return bound;
}

void EchoHistory::Release() {
    for (gl::RenderTarget& t : targets_) t.Release();
    count_ = width_ = height_ = 0;
    write_ = 0;
    lastCapture_ = -1.0;
    for (double& t : captureTimes_) t = 0.0;
}

}  // namespace vyr
