// Shared pieces of the GL tests: one OpenGL 4.1 core context per test process,
// headless, through the host library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gl/Gl.h"
#include "tools/host/HeadlessHost.h"

namespace vyrtest {

// The process's context, created on first use; nullptr when none can be made.
inline vyrhost::GlContext* SharedContext() {
    static std::unique_ptr<vyrhost::GlContext> context;
    if (!context) context = std::make_unique<vyrhost::GlContext>();
    if (!context->ok()) return nullptr;
    context->makeCurrent();
    return context.get();
}

#define VYR_REQUIRE_GL()                                                      \
    do {                                                                      \
        if (!::vyrtest::SharedContext()) GTEST_SKIP() << "no OpenGL context"; \
    } while (0)

// Collects contract violations of a host and fails the test on any.
inline void ExpectCleanContract(const vyrhost::Host& host) {
    for (const std::string& v : host.violations()) ADD_FAILURE() << "host contract: " << v;
}

}  // namespace vyrtest
