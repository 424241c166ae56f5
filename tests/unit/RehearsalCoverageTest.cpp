// A driver that compiles at the first draw makes a variant of a program for
// each state it is drawn under, and a VJ stacks features in any order. The
// rehearsal at instantiation must have drawn every program under every state
// that any combination of features draws it under afterwards, or the show's
// frame that first meets the combination waits for the compiler. Each draw's
// state is read back from GL (platform/gl/DrawState.h), so the check is the
// driver's own key, whatever code path set it. Each state is noted with the
// pipeline its draw declared (fx/pipeline/Pipeline.h) and the rehearsal
// draws each pipeline from its description alone, so a description that
// leaves out something its draws run under, or a draw under a pipeline it
// did not declare, shows as a state the rehearsal did not draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/gl/DrawState.h"
#include "plugin/FrameClock.h"
#include "support/InProcessRig.h"
#include "support/Pictures.h"
#include "tools/host/HostPlatform.h"

namespace {

using vyrtest::InProcessRig;

// Switches walked in every combination with each other, the last fastest:
// each combination is then also reached from its neighbour by a single
// switch, as a VJ reaches it.
struct Factor {
    const char* name;
    std::vector<float> values;
};
const std::vector<Factor> kCrossed = {
    {"Scope", {1.0f, 0.0f}},                  // "Person", "Full Frame"
    {"Render_Scale", {1.0f, 2.0f, 3.0f}},  // "Full", "75%", "50%" ("Auto" is "Full" at this size)
    {"Studio_3D", {0.0f, 1.0f}},
    {"Motion_Mode", {0.0f, 1.0f}},          // the motion reveal
    {"Material", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // "None" (no debris), then every material
};
// At the other sizes: the switches that change which targets are drawn
// and at what size (Studio_3D changes neither), and a material of each kind
// of debris program.
const std::vector<Factor> kCrossedAtOtherSizes = {
    {"Scope", {1.0f, 0.0f}},
    {"Render_Scale", {0.0f, 1.0f, 2.0f, 3.0f}},
    {"Motion_Mode", {0.0f, 1.0f}},
    {"Material", {0, 3, 11}},
};
// The outputs above 4 megapixels add their own pass (played through the
// plugin's seam at the test's size).
const char* const kBigOutput = "big output";
// Switches stepped along with the walk, each value met beside every value
// of the fastest crossed switch: the mask's source and key, the edge
// smoothing (off: no stabilisation), debris's amount, the big outputs.
const std::vector<Factor> kAlong = {
    {"Mask_Source", {0.0f, 1.0f}},  // alpha, luma key
    {"Edge_Smooth", {0.8f, 0.0f}},
    {"Debris", {0.35f, 1.0f}},
    {"Luma_Key", {0.12f, 0.6f}},
    {kBigOutput, {0.0f, 1.0f}},
};

// The programs that read the host's texture: the only ones a kind of input
// the rehearsal did not prepare may meet anew, in the first frame it arrives.
bool ReadsTheHostsTexture(const std::string& state) {
    for (const char* label : {"\"vyr stabilisation\"", "\"vyr stabilisation (same size)\"", "\"vyr stage copy\""})
        if (state.find(label) != std::string::npos && state.find(label) < state.find(" | ")) return true;
    return false;
}

struct Walk {
    InProcessRig& rig;
    const vyrhost::InputTexture* input;
    // The states the instance has drawn its programs under: the rehearsal's,
    // and those of the kinds of input met since.
    std::set<std::string> prepared;
    // The next step is the first with a new host input: its programs that
    // read the host's texture may meet new states in it.
    bool newInput = false;
    double t = 0.0;
    // States drawn under that were not prepared, with the first combination
    // that met each; machine code generated outside the first frames of new
    // inputs.
    std::map<std::string, std::string> unprepared = {};
    long long codeGrown = 0;
    long long codeMark = vyrhost::platform::GeneratedCode();  // read between the first frames of new inputs

    // Adds the code generated since the mark.
    void SettleCode() {
        if (codeMark >= 0) codeGrown += std::max(0LL, vyrhost::platform::GeneratedCode() - codeMark);
    }
    // What the driver compiles for the host's own work (making a mipmapped
    // input generates its levels with the driver's shaders) is not the
    // plugin's.
    template <typename HostWork>
    void Host(HostWork work) {
        SettleCode();
        work();
        if (codeMark >= 0) codeMark = vyrhost::platform::GeneratedCode();
    }

    void Step(const std::string& combination) {
        const bool firstOfInput = newInput;
        newInput = false;
        if (firstOfInput) SettleCode();
        vyr::gl::DrawStateLog::Start();
        for (int i = 0; i < 2; ++i) ASSERT_EQ(rig.Frame(*input, t += 1.0 / 60.0), FF_SUCCESS) << combination;
        for (const std::string& state : vyr::gl::DrawStateLog::Stop()) {
            if (prepared.count(state)) continue;
            if (firstOfInput && ReadsTheHostsTexture(state))
                prepared.insert(state);
            else if (!unprepared.count(state))
                unprepared[state] = combination;
        }
        if (firstOfInput && codeMark >= 0) codeMark = vyrhost::platform::GeneratedCode();
    }

    // Every combination of the crossed switches, counting up in their order.
    void All(const std::vector<Factor>& crossed) {
        std::vector<size_t> at(crossed.size(), 0);
        for (size_t step = 0;; ++step) {
            std::string combination;
            auto apply = [&](const Factor& f, float v) {
                if (f.name == kBigOutput)
                    rig.fx().BigOutputForTesting(v != 0.0f);
                else
                    rig.Set(f.name, v);
                combination += std::string(f.name) + " " + std::to_string(v) + ", ";
            };
            for (size_t k = 0; k < crossed.size(); ++k) apply(crossed[k], crossed[k].values[at[k]]);
            for (size_t k = 0; k < kAlong.size(); ++k) apply(kAlong[k], kAlong[k].values[(step >> k) % kAlong[k].values.size()]);
            Step(combination);
            if (HasFatalFailure()) return;
            size_t k = crossed.size();
            while (k > 0 && ++at[k - 1] == crossed[k - 1].values.size()) at[--k] = 0;
            if (k == 0) return;
        }
    }
    static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }
};

std::string Report(const std::map<std::string, std::string>& unrehearsed) {
    std::string text;
    int shown = 0;
    for (const auto& [state, combination] : unrehearsed) {
        if (++shown > 8) break;
        text += "\n  " + state + "\n    first met at: " + combination;
    }
    return text;
}

class RehearsalCoverage : public ::testing::Test {
protected:
    void SetUp() override {
        VYR_REQUIRE_GL();
        vyr::FrameClock::SetDemoClockForTesting(1);
        FXBase::RehearseForTesting(1);
    }
    void TearDown() override {
        vyr::gl::DrawStateLog::Stop();
        FXBase::RehearseForTesting(-1);
        vyr::FrameClock::SetDemoClockForTesting(-1);
    }
};

struct HostKind {
    const char* name;
    vyrhost::InputKind input;
    bool prepared;  // a kind the rehearsal prepares: every combination; else a walk through the input's programs
};
void PrintTo(const HostKind& kind, std::ostream* out) { *out << kind.name; }

class EveryCombination : public RehearsalCoverage, public ::testing::WithParamInterface<HostKind> {};

// Sizes of every power-of-two class after the rehearsed one (192 x 108):
// both sides, one side, neither, with the host's input of the output's
// size: a kind of input of its own where a side is a power of two, whose
// first frame may draw the programs that read it anew.
struct Size {
    int w, h;
};
const Size kOtherSizes[] = {{256, 128}, {256, 90}, {150, 64}, {250, 118}};

std::unique_ptr<vyrhost::InputTexture> Performer(int w, int h, int hw, int hh, const vyrhost::InputKind& kind) {
    auto input = std::make_unique<vyrhost::InputTexture>(w, h, hw, hh, kind);
    input->upload(vyrtest::Disc(w, h, 0.45f * w, 0.5f * h, 0.3f * h, 2.0f));
    return input;
}

TEST_P(EveryCombination, DrawsOnlyUnderStatesTheRehearsalDrew) {
    const int w = 192, h = 108;
    vyr::gl::DrawStateLog::Start();
    InProcessRig rig(w, h);
    const std::set<std::string> rehearsed = vyr::gl::DrawStateLog::Stop();
    ASSERT_TRUE(rig.ok());
    ASSERT_TRUE(rig.fx().Rehearsed());
    ASSERT_FALSE(rehearsed.empty());
    // llvmpipe keeps 1024 compiled variants a context and evicts the oldest
    // beyond: far fewer, or the rehearsal's would be compiled again.
    EXPECT_LT(rehearsed.size(), 256u);

    std::unique_ptr<vyrhost::InputTexture> input = Performer(w, h, w, h, GetParam().input);
    Walk walk{rig, input.get(), rehearsed, !GetParam().prepared};
    walk.All(GetParam().prepared ? kCrossed : kCrossedAtOtherSizes);
    ASSERT_FALSE(HasFatalFailure());
    rig.fx().BigOutputForTesting(false);
    for (const Size& size : kOtherSizes) {
        vyrhost::HostFramebuffer output(size.w, size.h);
        rig.host().setTarget(output);
        ASSERT_EQ(rig.host().resize(rig.instance(), size.w, size.h), FF_SUCCESS);
        std::unique_ptr<vyrhost::InputTexture> resized;
        walk.Host([&] { resized = Performer(size.w, size.h, size.w, size.h, GetParam().input); });
        walk.input = resized.get();
        walk.newInput = true;
        walk.All(kCrossedAtOtherSizes);
        rig.host().setTarget(rig.output());
        ASSERT_FALSE(HasFatalFailure());
    }
    walk.SettleCode();
    EXPECT_TRUE(walk.unprepared.empty()) << walk.unprepared.size() << " states drawn under that were not prepared "
                                         << "(by the rehearsal, or in the first frame of a new input):"
                                         << Report(walk.unprepared);
    EXPECT_LE(walk.codeGrown, 0) << walk.codeGrown << " bytes of machine code generated after the rehearsal, "
                                 << "outside the first frames of new inputs";
}

using Kind = vyrhost::InputKind;

// A VJ may set the effect up before its first frame: an instance whose
// first frames are in another look than the defaults meets no state the
// rehearsal did not draw either (the walk above starts at the defaults, so
// every target a look reads was made by an earlier one).
TEST_F(RehearsalCoverage, AnInstanceStartingInAnyLookDrawsOnlyRehearsedStates) {
    const int w = 192, h = 108;
    const std::vector<std::vector<std::pair<const char*, float>>> starts = {
        {{"Scope", 0.0f}},
        {{"Scope", 0.0f}, {"Render_Scale", 3.0f}},
        {{"Scope", 0.0f}, {"Studio_3D", 1.0f}},
        {{"Scope", 0.0f}, {"Debris", 1.0f}, {"Material", 1.0f}},
        {{"Render_Scale", 3.0f}, {"Motion_Mode", 1.0f}},
        {{"Edge_Smooth", 0.0f}, {"Debris", 1.0f}, {"Material", 5.0f}},
    };
    for (const auto& start : starts) {
        std::string look;
        for (const auto& [name, value] : start) look += std::string(name) + " " + std::to_string(value) + ", ";
        vyr::gl::DrawStateLog::Start();
        InProcessRig rig(w, h);
        const std::set<std::string> rehearsed = vyr::gl::DrawStateLog::Stop();
        ASSERT_TRUE(rig.ok());
        ASSERT_TRUE(rig.fx().Rehearsed());
        for (const auto& [name, value] : start) rig.Set(name, value);
        std::unique_ptr<vyrhost::InputTexture> input = Performer(w, h, w, h, {Kind::kRgba8, Kind::kClampToEdge});
        Walk walk{rig, input.get(), rehearsed, false};
        walk.Step(look);
        ASSERT_FALSE(HasFatalFailure());
        walk.SettleCode();
        EXPECT_TRUE(walk.unprepared.empty())
            << "starting at " << look << ": " << walk.unprepared.size() << " states not rehearsed:" << Report(walk.unprepared);
        EXPECT_LE(walk.codeGrown, 0) << "starting at " << look << ": " << walk.codeGrown << " bytes of machine code";
    }
}

INSTANTIATE_TEST_SUITE_P(HostInputs, EveryCombination,
                         ::testing::Values(HostKind{"Rgba8", {Kind::kRgba8, Kind::kClampToEdge}, true},
                                           HostKind{"Rgba16FRepeat", {Kind::kRgba16F, Kind::kRepeat}, true},
                                           HostKind{"Rgba32F", {Kind::kRgba32F, Kind::kDefaultWrap}, false},
                                           HostKind{"Srgb", {Kind::kSrgb8Alpha8, Kind::kClampToEdge}, false},
                                           HostKind{"Rgba8Mipmapped", {Kind::kRgba8, Kind::kClampToEdge, true}, false}),
                         [](const ::testing::TestParamInfo<HostKind>& info) { return std::string(info.param.name); });

}  // namespace
