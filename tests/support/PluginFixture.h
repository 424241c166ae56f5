// End-to-end fixture: the built plugin loaded through the headless host on a
// headless OpenGL context, with the host contract checked after every call.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/GlTestEnv.h"

namespace vyrtest {

inline vyrhost::PluginLibrary& SharedPlugin() {
    static vyrhost::PluginLibrary lib(vyrhost::DefaultPluginPath());
    return lib;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedPlugin().ok()) << SharedPlugin().error();
        VYR_REQUIRE_GL();
        host_ = std::make_unique<vyrhost::Host>(SharedPlugin());
    }
    void TearDown() override {
        if (host_) ExpectCleanContract(*host_);
    }
    vyrhost::Host& host() { return *host_; }

    std::unique_ptr<vyrhost::Host> host_;
};

}  // namespace vyrtest
