/*
 * Pins down what option and range parameters store when a value is sent, and which GLSL uniforms a
 * parameter list declares. An option checks the value and falls back to 0 when no element matches,
 * while a range keeps whatever it gets. The tests build their own parameters, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ffglqs/Param.h"
#include "plugin/ParamUniforms.h"

using ffglqs::Param;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

namespace {

std::shared_ptr<ParamOption> Palette() {
    return ParamOption::Create("Palette", std::vector<std::string>{"Blue", "Red", "Mono", "Gold", "Pink"}, 0);
}

// The stored value and the selected index are checked apart because a fraction survives storing:
// 2.7 stays 2.7 while element 2 is selected.
struct OptionCase {
    float sent;
    float stored;
    unsigned selected;
};

TEST(ParamOption, KeepsValidIndicesAndFallsBackToTheFirstElement) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const OptionCase cases[] = {
        {3.0f, 3.0f, 3},    // "Gold"
        {7.0f, 0.0f, 0},    // past the end
        {-1.0f, 0.0f, 0},   // negative
        {2.7f, 2.7f, 2},    // integer part selects, value kept as sent
        {4.99f, 4.99f, 4},  // still the last element
        {5.0f, 0.0f, 0},    // one past the last
        {-0.5f, -0.5f, 0},  // truncates towards zero: element 0, kept
        {nan, 0.0f, 0},     {inf, 0.0f, 0}, {-inf, 0.0f, 0}, {1e30f, 0.0f, 0},
    };
    for (const OptionCase& c : cases) {
        auto p = Palette();
        // Moves off the default 0 first, so a rejected value that merely left the old one in place
        // would read 1 and fail.
        p->SetValue(1.0f);
        p->SetValue(c.sent);
        // Exact comparison also catches a stored NaN, which equals nothing.
        EXPECT_EQ(p->GetValue(), c.stored) << "sent " << c.sent;
        EXPECT_EQ(p->GetSelectedIndex(), c.selected) << "sent " << c.sent;
    }
}

TEST(ParamOption, ElementValuesAreTheirIndicesAndDefaultIsSelected) {
    auto p = ParamOption::Create("Scope", std::vector<std::string>{"Full Frame", "Person"}, 1);
    EXPECT_EQ(p->GetType(), 11u);
    EXPECT_EQ(p->GetValue(), 1.0f);
    EXPECT_EQ(p->GetSelectedName(), "Person");
    ASSERT_EQ(p->GetOptions().size(), 2u);
    EXPECT_EQ(p->GetOptions()[0].value, 0.0f);
    EXPECT_EQ(p->GetOptions()[1].value, 1.0f);
}

TEST(ParamRange, StoresValuesOutsideItsRangeUnchanged) {
    auto p = ParamRange::Create("Strokes", 3.0f, {1.0f, 5.0f});
    EXPECT_EQ(p->GetType(), 10u);
    EXPECT_EQ(p->GetValue(), 3.0f);
    // 9 and -2.5 lie on either side of 1 to 5, so clamping would show up as 5 or 1.
    p->SetValue(9.0f);
    EXPECT_EQ(p->GetValue(), 9.0f);
    p->SetValue(-2.5f);
    EXPECT_EQ(p->GetValue(), -2.5f);
}

TEST(ParamUniforms, DeclaresOneUniformPerGroupInIndexOrder) {
    vyr::ParamList params = {
        Param::Create("Tint", FF_TYPE_RED, 0), Param::Create("TintG", FF_TYPE_GREEN, 0),
        Param::Create("TintB", FF_TYPE_BLUE, 0), ParamRange::Create("Amount", 0.5f, {0, 1}),
        Param::Create("Flag", FF_TYPE_BOOLEAN, 0), Param::Create("Fire", FF_TYPE_EVENT, 0),
        Param::Create("Samples", FF_TYPE_BUFFER, 0), Param::Create("Hue", FF_TYPE_HUE, 0),
        Param::Create("Sat", FF_TYPE_SATURATION, 0), Param::Create("Bri", FF_TYPE_BRIGHTNESS, 0),
        Param::Create("Alpha", FF_TYPE_ALPHA, 0), Palette(),
        // A green without its red is an ordinary float.
        Param::Create("LoneGreen", FF_TYPE_GREEN, 0),
    };
    // Thirteen parameters give seven lines: red, green and blue merge into a vec3 and hue,
    // saturation, brightness and alpha into a vec4, each named after its first member, and the
    // buffer declares nothing.
    EXPECT_EQ(vyr::ParamUniformDeclarations(params),
              "uniform vec3 Tint;\n"
              "uniform float Amount;\n"
              "uniform bool Flag;\n"
              "uniform bool Fire;\n"
              "uniform vec4 Hue;\n"
              "uniform float Palette;\n"
              "uniform float LoneGreen;\n");
}

}  // namespace
