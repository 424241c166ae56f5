// Registers an effect built from a test's own fragment text as the plugin for
// the length of a test, so the host entry (instantiate, frames, release)
// drives it like the shipped effect; the plugin's own registration comes back
// afterwards, and no prototype is left behind either way.
#pragma once

#include <string>

#include "platform/ffgl/Dispatch.h"
#include "platform/ffgl/PluginInfo.h"
#include "support/TestEffect.h"

namespace vyrtest {

class ScopedTestPlugin {
public:
    explicit ScopedTestPlugin(const std::string& source, const EffectSettings& settings = EffectSettings())
        : info_((Source() = source, Settings() = settings, &Create), "TEST", "Test Effect", 2, 1, 1, 0, FF_EFFECT,
                "", "") {
        Constructed() = 0;
        DispatchHostRequest(FF_DEINITIALISE, FFMixed{0}, nullptr);
    }
    ~ScopedTestPlugin() { DispatchHostRequest(FF_DEINITIALISE, FFMixed{0}, nullptr); }

    static int& Constructed() {
        static int n = 0;
        return n;
    }

private:
    static std::string& Source() {
        static std::string s;
        return s;
    }
    static EffectSettings& Settings() {
        static EffectSettings s;
        return s;
    }
    static uint32_t Create(CFFGLPlugin** instance) {
        ++Constructed();
        *instance = new TestEffect(Source(), Settings());
        return FF_SUCCESS;
    }

    CFFGLPluginInfo info_;
};

}  // namespace vyrtest
