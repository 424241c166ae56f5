// Hosts that do not hand over the default state: the plugin's own passes must
// not inherit it, the final draw keeps the host's blending, and every call
// gives back exactly what it found.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/InProcessRig.h"
#include "plugin/FrameClock.h"
#include "support/Pictures.h"

namespace {

using vyrtest::InProcessRig;

class HostileState : public ::testing::Test {
protected:
    // The strokes animate with time: both runs must see the same clock.
    void SetUp() override {
        VYR_REQUIRE_GL();
        vyr::FrameClock::SetDemoClockForTesting(1);
    }
    void TearDown() override {
        if (sampler_) glDeleteSamplers(1, &sampler_);
        vyr::FrameClock::SetDemoClockForTesting(-1);
    }

    // Blending (with the given factors), a scissor box smaller than the
    // plugin's fields, a colour mask without alpha, nearest/repeat sampler
    // objects on every unit the plugin uses, sRGB writes, depth, stencil and
    // culling: all on.
    void Apply(GLenum src, GLenum dst) {
        if (!sampler_) {
            glGenSamplers(1, &sampler_);
            glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 160, 90);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        for (GLuint unit = 0; unit < 16; ++unit) glBindSampler(unit, sampler_);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        glEnable(GL_CULL_FACE);
    }
    // Lists what differs from the state Apply set.
    std::string Differences(GLenum src, GLenum dst) {
        std::string d;
        for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE})
            if (!glIsEnabled(cap)) d += "cap " + std::to_string(cap) + " off; ";
        GLint v = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &v);
        if (GLenum(v) != src) d += "blend src; ";
        glGetIntegerv(GL_BLEND_DST_RGB, &v);
        if (GLenum(v) != dst) d += "blend dst; ";
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        if (box[2] != 160 || box[3] != 90) d += "scissor box; ";
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        if (!mask[0] || !mask[1] || !mask[2] || mask[3]) d += "colour mask; ";
        for (GLuint unit = 0; unit < 16; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_SAMPLER_BINDING, &v);
            if (GLuint(v) != sampler_) d += "sampler on unit " + std::to_string(unit) + "; ";
        }
        glActiveTexture(GL_TEXTURE0);
        if (glGetError() != GL_NO_ERROR) d += "GL error; ";
        return d;
    }
    void Clear() {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (GLuint unit = 0; unit < 16; ++unit) glBindSampler(unit, 0);
        for (GLenum cap : {GL_FRAMEBUFFER_SRGB, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) glDisable(cap);
    }

    // Renders a few frames of a moving picture, with or without the hostile
    // state around every call, and returns the last output.
    vyrhost::Image Render(bool hostile, GLenum src = GL_ONE, GLenum dst = GL_ZERO, bool clearFirst = true) {
        InProcessRig rig(640, 360);
        EXPECT_TRUE(rig.ok());
        if (!rig.ok()) return {};
        rig.host().setChecking(!hostile);
        rig.Set("Render_Scale", 3.0f);  // exercise the reduced-size target and the blit too
        vyrhost::InputTexture input(320, 180);
        for (int i = 0; i < 3; ++i) {
            input.upload(vyrtest::Disc(320, 180, 140.0f + 6 * i, 90, 50, 3.0f));
            if (clearFirst) rig.output().clear(0.1f, 0.2f, 0.3f, 1.0f);
            if (hostile) Apply(src, dst);
            rig.host().setTime(rig.instance(), i / 30.0);
            EXPECT_EQ(rig.host().process(rig.instance(), input), FF_SUCCESS);
            if (hostile) {
                EXPECT_EQ(Differences(src, dst), "") << "frame " << i;
                Clear();
            }
        }
        return rig.output().read();
    }

    GLuint sampler_ = 0;
};

TEST_F(HostileState, OwnPassesIgnoreItAndEveryCallRestoresIt) {
    const vyrhost::Image clean = Render(false);
    const vyrhost::Image hostile = Render(true, GL_ONE, GL_ZERO);
    ASSERT_EQ(clean.rgba.size(), hostile.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < clean.rgba.size(); ++i) {
        if (i % 4 == 3) continue;  // the host's colour mask keeps its alpha out of the final draw
        worst = std::max(worst, std::abs(clean.rgba[i] - hostile.rgba[i]));
    }
    EXPECT_LE(worst, 1) << "the picture does not depend on the state the host left";
}

TEST_F(HostileState, FinalDrawUsesTheHostsBlending) {
    // With blending that keeps the destination, the effect must not land.
    const vyrhost::Image kept = Render(true, GL_ZERO, GL_ONE);
    for (int y = 0; y < kept.height; y += 7)
        for (int x = 0; x < kept.width; x += 7) {
            ASSERT_NEAR(kept.at(x, y)[0], 26, 1);
            ASSERT_NEAR(kept.at(x, y)[2], 77, 1);
        }
}

// Every other piece of state that reaches the draws, left set by a host as
// some hosts leave it: the frame must be the one a clean host gets, bit for
// bit, and every call must give the state back. One frame each, in turn, on
// an instance drawn beside one that a clean host drives.
TEST_F(HostileState, StateThatReachesTheDrawsIsThePluginsOwnWhileItDraws) {
    struct HostState {
        const char* name;
        std::function<void()> set;     // the host's setting
        std::function<bool()> held;    // still the host's after the call
        std::function<void()> reset;   // GL's default again
    };
    auto cap = [](const char* name, GLenum c, bool on) {
        return HostState{name, [c, on] { on ? glEnable(c) : glDisable(c); },
                         [c, on] { return glIsEnabled(c) == (on ? GL_TRUE : GL_FALSE); },
                         [c, on] { on ? glDisable(c) : glEnable(c); }};
    };
    std::vector<HostState> states = {
        cap("dither off", GL_DITHER, false),
        cap("depth clamp", GL_DEPTH_CLAMP, true),
        cap("clip distance 0", GL_CLIP_DISTANCE0, true),
        cap("clip distance 5", GL_CLIP_DISTANCE0 + 5, true),
        cap("alpha to coverage", GL_SAMPLE_ALPHA_TO_COVERAGE, true),
        cap("sample shading", GL_SAMPLE_SHADING, true),
        cap("multisampling off", GL_MULTISAMPLE, false),
        cap("rasterizer discard", GL_RASTERIZER_DISCARD, true),
        {"polygon offset", [] { glEnable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(4.0f, 64.0f); },
         [] {
             GLfloat units = 0.0f;
             glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
             return glIsEnabled(GL_POLYGON_OFFSET_FILL) && units == 64.0f;
         },
         [] { glDisable(GL_POLYGON_OFFSET_FILL); glPolygonOffset(0.0f, 0.0f); }},
        {"sample mask 0", [] { glEnable(GL_SAMPLE_MASK); glSampleMaski(0, 0u); },
         [] { return glIsEnabled(GL_SAMPLE_MASK) == GL_TRUE; },
         [] { glDisable(GL_SAMPLE_MASK); glSampleMaski(0, ~0u); }},
        {"logic op xor", [] { glEnable(GL_COLOR_LOGIC_OP); glLogicOp(GL_XOR); },
         [] {
             GLint op = 0;
             glGetIntegerv(GL_LOGIC_OP_MODE, &op);
             return glIsEnabled(GL_COLOR_LOGIC_OP) && op == GL_XOR;
         },
         [] { glDisable(GL_COLOR_LOGIC_OP); glLogicOp(GL_COPY); }},
        {"polygon mode line", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
         [] {
             GLint modes[2] = {0, 0};
             glGetIntegerv(GL_POLYGON_MODE, modes);
             return modes[0] == GL_LINE;
         },
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
        {"first vertex provokes", [] { glProvokingVertex(GL_FIRST_VERTEX_CONVENTION); },
         [] {
             GLint v = 0;
             glGetIntegerv(GL_PROVOKING_VERTEX, &v);
             return v == GL_FIRST_VERTEX_CONVENTION;
         },
         [] { glProvokingVertex(GL_LAST_VERTEX_CONVENTION); }},
    };
    if (GLEW_VERSION_4_5 || GLEW_ARB_clip_control)
        states.push_back({"clip origin upper left", [] { glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE); },
                          [] {
                              GLint origin = 0, depth = 0;
                              glGetIntegerv(GL_CLIP_ORIGIN, &origin);
                              glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
                              return origin == GL_UPPER_LEFT && depth == GL_ZERO_TO_ONE;
                          },
                          [] { glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE); }});

    // The defaults, Studio 3D (split at its rim's reach, behind depth marks),
    // and a reduced render scale with its upscale.
    const std::vector<std::vector<std::pair<const char*, float>>> looks = {
        {}, {{"Studio_3D", 1.0f}}, {{"Studio_3D", 0.0f}, {"Render_Scale", 3.0f}}};
    InProcessRig clean(320, 180), hostile(320, 180);
    ASSERT_TRUE(clean.ok() && hostile.ok());
    hostile.host().setChecking(false);
    vyrhost::InputTexture input(320, 180);
    int frame = 0;
    for (const auto& look : looks) {
        for (const auto& [name, value] : look) {
            clean.Set(name, value);
            hostile.Set(name, value);
        }
        for (const HostState& state : states) {
            input.upload(vyrtest::Disc(320, 180, 120.0f + 4 * frame, 90, 45, 3.0f));
            const double time = frame++ / 30.0;
            clean.output().clear(0.1f, 0.2f, 0.3f, 1.0f);
            hostile.output().clear(0.1f, 0.2f, 0.3f, 1.0f);
            ASSERT_EQ(clean.Frame(input, time), FF_SUCCESS);
            state.set();
            ASSERT_EQ(hostile.Frame(input, time), FF_SUCCESS) << state.name;
            EXPECT_TRUE(state.held()) << state.name << ": the host's setting is given back";
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << state.name;
            state.reset();
            EXPECT_TRUE(clean.output().read().rgba == hostile.output().read().rgba)
                << state.name << ", look " << (&look - looks.data()) << ": the picture the clean host gets";
        }
    }
}

}  // namespace
