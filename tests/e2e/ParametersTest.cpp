// The 25 parameters as a host sees them: the brush's ten, then the
// framework's fifteen common ones.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/PluginFixture.h"

namespace {

using vyrtest::PluginTest;

// Holds the expected parameter list as one table and checks the plugin's answers against it, first
// without an instance and then on a new one. A row's position is the parameter index used in the
// requests, so the order of rows is part of what is tested. Further tests cover how values are
// stored, how texts are cut and what happens past the end. Changes made on an instance must not
// reach the records that queries without one read.
struct Expected {
    const char* name;
    const char* display;
    uint32_t type;
    // For an option this is the index of an entry: Scope has 1, which is "Person".
    float def;
    float min, max;  // range parameters
    // The position in the list is also the value expected for the entry, so the third one has the
    // value 2.
    std::vector<std::string> entries;  // option parameters
};

const std::vector<Expected>& Table() {
    static const std::vector<Expected> table = {
        {"Palette", "Palette", 11, 0, 0, 1, {"Blue", "Red", "Mono", "Gold", "Pink"}},
        {"Strokes", "Strokes", 10, 3, 1, 5, {}},
        {"Stroke_Width", "Stroke Width", 10, 0.6f, 0, 1, {}},
        {"Roughness", "Roughness", 10, 0.75f, 0, 1, {}},
        {"Halftone", "Halftone", 10, 0.8f, 0, 1, {}},
        {"Spread", "Spread", 10, 0.6f, 0, 1, {}},
        {"Speed", "Speed", 10, 0.3f, 0, 2, {}},
        {"Inner", "Inner", 10, 0.5f, 0, 1, {}},
        {"Volume_3D", "Volume 3D", 10, 0, 0, 1, {}},
        {"Mix", "Mix", 10, 1, 0, 1, {}},
        {"Motion_Mode", "Motion Mode", 11, 0, 0, 1, {"No Motion", "Motion"}},
        {"Motion", "Motion", 10, 1, 0, 1, {}},
        {"Motion_Sens", "Motion Sens", 10, 0.6f, 0, 1, {}},
        {"Motion_Decay", "Motion Decay", 10, 0.92f, 0, 0.99f, {}},
        {"Studio_3D", "Studio 3D", 10, 0, 0, 1, {}},
        {"Debris", "Debris", 10, 0.35f, 0, 1, {}},
        {"Collide", "Collide", 10, 1, 0, 1, {}},
        {"Ground", "Ground", 10, 1, 0, 1, {}},
        {"Material",
         "Material",
         11,
         0,
         0,
         1,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}},
        {"Edge_Smooth", "Edge Smooth", 10, 0.8f, 0, 1, {}},
        {"Inertia", "Inertia", 10, 1, 0, 2, {}},
        {"Scope", "Scope", 11, 1, 0, 1, {"Full Frame", "Person"}},
        {"Mask_Source", "Mask Source", 11, 0, 0, 1, {"Alpha (VyrAlpha)", "Luma Key"}},
        {"Luma_Key", "Luma Key", 10, 0.12f, 0, 1, {}},
        {"Render_Scale", "Render Scale", 11, 0, 0, 1, {"Auto", "Full", "75%", "50%"}},
    };
    return table;
}

TEST_F(PluginTest, HostSeesAll25ParametersInOrder) {
    const auto& table = Table();
    // Stops here on a mismatch, since the loop would otherwise query indices that do not line up
    // with the table.
    ASSERT_EQ(host().paramCount(), table.size());
    for (uint32_t i = 0; i < table.size(); ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(host().paramName(i), e.name);
        EXPECT_EQ(host().paramDisplayName(i), e.display);
        EXPECT_EQ(host().paramType(i), e.type);
        EXPECT_FLOAT_EQ(host().paramDefault(i), e.def);
        EXPECT_EQ(host().callU(FF_GET_PARAMETER_VISIBILITY, i).UIntValue, 1u);
        RangeStruct range = host().paramRange(i);
        // Type 10 rows are ranges and have no elements; the other rows are options. The min and
        // max of an option row are not read, as the branch below compares with 0 and 1 directly.
        if (e.type == 10) {
            EXPECT_FLOAT_EQ(range.min, e.min);
            EXPECT_FLOAT_EQ(range.max, e.max);
            EXPECT_EQ(host().elementCount(i), 0u);
        } else {
            EXPECT_FLOAT_EQ(range.min, 0.0f);  // options keep the default range
            EXPECT_FLOAT_EQ(range.max, 1.0f);
            ASSERT_EQ(host().elementCount(i), e.entries.size());
            for (uint32_t k = 0; k < e.entries.size(); ++k) {
                EXPECT_EQ(host().elementName(i, k), e.entries[k]);
                EXPECT_FLOAT_EQ(host().elementValue(i, k), float(k));
            }
        }
    }
    // Past the end.
    EXPECT_EQ(host().paramName(25), "");
    // With 25 parameters the last index is 24, so 25 is the first one past the end.
    EXPECT_EQ(host().paramType(25), FF_FAIL);
    EXPECT_EQ(host().callU(FF_GET_PARAMETER_DEFAULT, 25).UIntValue, FF_FAIL);
    EXPECT_EQ(host().callU(FF_GET_PARAMETER_VISIBILITY, 25).UIntValue, FF_FAIL);
    // Palette has five entries, 0 to 4, so element 5 is the first that does not exist.
    ElementQueryStruct q{0, 5};
    EXPECT_EQ(host().callP(FF_GET_PARAMETER_ELEMENT_NAME, &q).PointerValue, nullptr);
}

TEST_F(PluginTest, DisplayNameQueryWritesAtMostMaxCharactersWithoutTerminator) {
    char buffer[8];
    // The filler makes untouched bytes visible: one byte too many, or a terminator, would replace
    // a '#'.
    std::memset(buffer, '#', sizeof buffer);
    // Parameter 2 is "Stroke Width" and the limit is 6, so "Stroke" fills bytes 0 to 5 while bytes
    // 6 and 7 keep the filler.
    GetStringStruct q{2, {buffer, 6}};
    EXPECT_EQ(host().callP(FF_GET_PARAMETER_DISPLAY_NAME, &q).UIntValue, FF_SUCCESS);
    EXPECT_EQ(std::string(buffer, 8), "Stroke##");
}

TEST_F(PluginTest, NewInstanceStartsAtTheDefaultsAndShowsDisplayTexts) {
    void* instance = host().instantiate(160, 90);
    ASSERT_NE(instance, nullptr);
    const auto& table = Table();
    for (uint32_t i = 0; i < table.size(); ++i) EXPECT_FLOAT_EQ(host().getParam(instance, i), table[i].def) << i;
    EXPECT_EQ(host().displayText(instance, 2), "0.600000");  // Stroke_Width
    EXPECT_EQ(host().displayText(instance, 1), "3.000000");
    // Long texts are cut at 16 characters.
    host().setParam(instance, 1, 1e30f);
    // Written out with six decimals, 1e30 takes 31 digits, a point and six more, 38 characters in
    // all, so the cut must apply. The value gets that far because ranges are not clamped.
    EXPECT_EQ(host().displayText(instance, 1).size(), 16u);
    EXPECT_EQ(host().callU(FF_GET_PARAMETER_DISPLAY, 25, instance).PointerValue, nullptr);
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

TEST_F(PluginTest, SetParameterStoresRangesUnclampedAndValidatesOptions) {
    void* instance = host().instantiate(160, 90);
    ASSERT_NE(instance, nullptr);
    struct Case {
        uint32_t index;
        float sent, stored;
    };
    // The cases run in order on one instance. Palette holds 3 when 7 is sent, so reading back 0
    // shows that an invalid option resets to the first entry instead of keeping the old value.
    // Render_Scale goes from 3 to 0 the same way.
    const Case cases[] = {
        {0, 3.0f, 3.0f},    // Palette "Gold"
        {0, 7.0f, 0.0f},    // not an entry: "Blue"
        {0, -1.0f, 0.0f},   //
        {0, 4.0f, 4.0f},    // "Pink"
        {1, 9.0f, 9.0f},    // Strokes beyond its range
        {24, 3.0f, 3.0f},   // Render_Scale "50%"
        {24, 4.0f, 0.0f},   //
        {9, -0.5f, -0.5f},  // Mix below its range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host().setParam(instance, c.index, c.sent), FF_SUCCESS);
        EXPECT_EQ(host().getParam(instance, c.index), c.stored) << c.index << " <- " << c.sent;
    }
    // Index 25 is refused on writing, and reading it gives 0.
    EXPECT_EQ(host().setParam(instance, 25, 1.0f), FF_FAIL);
    EXPECT_EQ(host().getParam(instance, 25), 0.0f);

    // Element values can be changed on the instance's records.
    SetParameterElementValueStruct sev{0, 2, {}};
    // The float travels as its bit pattern in an unsigned field. Assigning 7.5f directly would
    // convert it to the integer 7.
    sev.NewParameterValue.UIntValue = FloatBits(7.5f);
    EXPECT_EQ(host().callP(FF_SET_PARAMETER_ELEMENT_VALUE, &sev, instance).UIntValue, FF_SUCCESS);
    ElementQueryStruct q{0, 2};
    EXPECT_FLOAT_EQ(BitsToFloat(host().callP(FF_GET_PARAMETER_ELEMENT_VALUE, &q, instance).UIntValue), 7.5f);
    // This query names no instance, so it must still find the original value 2 after the
    // instance's entry became 7.5.
    EXPECT_FLOAT_EQ(host().elementValue(0, 2), 2.0f) << "the prototype's records are untouched";
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

}  // namespace
