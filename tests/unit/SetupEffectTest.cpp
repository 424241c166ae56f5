// What the framework's setup makes of an effect: common parameters, display
// names, feature switches and the assembled program texts.
#include <gtest/gtest.h>

#include "effects/brush/IMAG_Brush.h"
#include "support/TestEffect.h"

namespace {

using vyrtest::EffectSettings;
using vyrtest::PassThroughSource;
using vyrtest::TestEffect;

std::vector<std::string> Names(const FXBase& fx) {
    std::vector<std::string> names;
    for (const auto& p : fx.GetParams()) names.push_back(p->GetName());
    return names;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

std::shared_ptr<ffglqs::Param> Range(const char* name) { return ffglqs::ParamRange::Create(name, 0.5f, {0, 1}); }

TEST(SetupEffect, BrushGetsItsTenParametersThenTheFifteenCommonOnes) {
    IMAG_Brush brush;
    const std::vector<std::string> expected = {
        "Palette",     "Strokes",     "Stroke_Width", "Roughness",    "Halftone", "Spread",   "Speed",
        "Inner",       "Volume_3D",   "Mix",          "Motion_Mode",  "Motion",   "Motion_Sens", "Motion_Decay",
        "Studio_3D",   "Debris",      "Collide",      "Ground",       "Material", "Edge_Smooth", "Inertia",
        "Scope",       "Mask_Source", "Luma_Key",     "Render_Scale"};
    EXPECT_EQ(Names(brush), expected);
    // Indices count from zero through the effect's own parameters and on into the common ones, so
    // 22 is ten own plus the thirteenth common one. Display names turn underscores into blanks;
    // GetName keeps them because it also names the uniform.
    EXPECT_STREQ(brush.GetParamDisplayName(2), "Stroke Width");
    EXPECT_STREQ(brush.GetParamDisplayName(22), "Mask Source");
    EXPECT_STREQ(brush.GetParamDisplayName(14), "Studio 3D");
    EXPECT_EQ(brush.DefaultMaterial(), 4);
    EXPECT_TRUE(brush.MotionParams());
    EXPECT_TRUE(brush.MotionReveal());
    EXPECT_TRUE(brush.GenericInertia());
    EXPECT_FALSE(brush.UsesPre());
    EXPECT_FALSE(brush.UsesState());
    const std::string& text = brush.GetFragmentShader();
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // switches have to stand ahead of the effect's text for its preprocessor conditions to see
    // them.
    EXPECT_EQ(text.rfind("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n"
                         "#define FX_BRAND 0\nvec2 fxUV = vec2( 0.0 );\nvec2 fxUV0 = vec2( 0.0 );\n",
                         0),
              0u);
}

TEST(SetupEffect, OwnMotionSensMeansNoMotionParametersAndNoReveal) {
    EffectSettings own;
    own.ownParams = {Range("Motion_Sens")};
    TestEffect withOwn(PassThroughSource(), own);
    EXPECT_FALSE(withOwn.MotionParams());
    EXPECT_FALSE(withOwn.MotionReveal());
    for (const char* n : {"Motion_Mode", "Motion", "Motion_Decay"}) EXPECT_EQ(withOwn.GetParam(n), nullptr) << n;
    // One own parameter plus the fifteen common ones less the four motion ones. Motion_Sens is
    // absent from the loop above because the effect still has its own.
    EXPECT_EQ(withOwn.GetParams().size(), 1u + 11u);
    EXPECT_TRUE(Has(withOwn.GetFragmentShader(), "#define FX_MOTION_REVEAL 0\n"));

    // A name that only begins with "Motion_Sens" does not count.
    EffectSettings similar;
    // The name is compared whole, so all fifteen common parameters are added here and the reveal
    // stays on.
    similar.ownParams = {Range("Motion_Sensitivity")};
    TestEffect withSimilar(PassThroughSource(), similar);
    EXPECT_TRUE(withSimilar.MotionReveal());
    EXPECT_NE(withSimilar.GetParam("Motion_Mode"), nullptr);
    EXPECT_EQ(withSimilar.GetParams().size(), 1u + 15u);
}

TEST(SetupEffect, InertiaSwitchLooksForThePlainWordsAnywhere) {
    struct Case {
        const char* source;
        bool generic;
    };
    // The decision is a case-sensitive text search for words such as inertia and bodyVel, comments
    // included. The second source merely mentions inertia in a comment and still loses the generic
    // section, while Inertia with a capital, the name of the common parameter, does not count.
    const Case cases[] = {
        {"\nvoid main()\n{\n\tfragColor = vec4( 0.0 );\n}\n", true},
        {"\n// follows inertia on its own\nvoid main()\n{\n\tfragColor = vec4( 0.0 );\n}\n", false},
        {"\nvoid main()\n{\n\tfragColor = vec4( inertiaP( vec2( 0.5 ) ), 0.0, 1.0 );\n}\n", false},
        {"\nvoid main()\n{\n\tfragColor = vec4( bodyVel( vec2( 0.5 ) ), 0.0, 1.0 );\n}\n", false},
        {"\nvoid main()\n{\n\tfragColor = vec4( Inertia );\n}\n", true},  // case matters
    };
    for (const Case& c : cases) {
        TestEffect fx(c.source);
        EXPECT_EQ(fx.GenericInertia(), c.generic) << c.source;
        EXPECT_TRUE(Has(fx.GetFragmentShader(),
                        std::string("#define FX_GENERIC_INERTIA ") + (c.generic ? "1" : "0") + "\n"));
    }
}

TEST(SetupEffect, Make3DFalseDropsStudio3D) {
    EffectSettings flat;
    flat.make3D = false;
    TestEffect fx(PassThroughSource(), flat);
    EXPECT_EQ(fx.GetParam("Studio_3D"), nullptr);
    // Fifteen common parameters without Studio_3D, and none of the effect's own. The parameter,
    // its uniform and the switch have to go together.
    EXPECT_EQ(fx.GetParams().size(), 14u);
    EXPECT_TRUE(Has(fx.GetFragmentShader(), "#define FX_MAKE_3D 0\n"));
    EXPECT_FALSE(Has(fx.MainFragmentSource(), "uniform float Studio_3D;"));
}

TEST(SetupEffect, MaterialIsClampedAndMaskKindPicksDefaults) {
    struct Case {
        int material, storedMaterial, maskKind;
        float scope, maskSource;
    };
    // The material is held to 0..9, so 12 is stored as 9 and -3 as 0. Mask kind 1 starts with
    // Mask_Source at 1, kind 2 with Scope at 0, and kinds 0 and 3 share the plain defaults of
    // Scope 1 and Mask_Source 0.
    const Case cases[] = {{12, 9, 0, 1, 0}, {-3, 0, 1, 1, 1}, {4, 4, 2, 0, 0}, {9, 9, 3, 1, 0}};
    for (const Case& c : cases) {
        EffectSettings s;
        s.defaultMaterial = c.material;
        s.maskKind = c.maskKind;
        TestEffect fx(PassThroughSource(), s);
        EXPECT_EQ(fx.DefaultMaterial(), c.storedMaterial);
        EXPECT_EQ(fx.GetParam("Scope")->GetValue(), c.scope) << "maskKind " << c.maskKind;
        EXPECT_EQ(fx.GetParam("Mask_Source")->GetValue(), c.maskSource) << "maskKind " << c.maskKind;
        // Scope is fourth from the end, before Mask_Source, Luma_Key and Render_Scale: index 11 of
        // 15 here. A common parameter added behind it would shift this index.
        EXPECT_EQ(fx.GetParamDefault(unsigned(fx.GetParams().size() - 4)), c.scope);
    }
}

TEST(SetupEffect, RenamesTheFirstExactMainAndEveryIuv) {
    // i_uv is replaced as plain text, not as an identifier. my_i_uvScale therefore becomes
    // my_fxUVScale, but at its declaration and its use alike, so the two still match.
    TestEffect fx(
        "\n// void main() stands in this comment\nvec2 my_i_uvScale = vec2( 1.0 );\nvoid main()\n{\n"
        "\tfragColor = texture( inputTexture, i_uv * my_i_uvScale );\n}\n");
    const std::string& text = fx.GetFragmentShader();
    EXPECT_TRUE(Has(text, "// void fxMainVyr() stands in this comment"));
    EXPECT_TRUE(Has(text, "\nvoid main()\n{\n\tfragColor = texture( inputTexture, fxUV * my_fxUVScale );"))
        << "the real main stays: only the first occurrence is renamed";
    EXPECT_TRUE(Has(text, "vec2 my_fxUVScale"));

    // Blanks or void inside the parentheses are not recognised.
    for (const char* src : {"\nvoid main( )\n{\n\tfragColor = vec4( 1.0 );\n}\n",
                            "\nvoid main(void)\n{\n\tfragColor = vec4( 1.0 );\n}\n"}) {
        TestEffect other(src);
        EXPECT_FALSE(Has(other.GetFragmentShader(), "void fxMainVyr()\n{\n\tfragColor = vec4( 1.0 );")) << src;
        // ValidateFragment returns the error text, and an empty string means success. An effect
        // main that was not renamed collides with the wrapper's own main, so an error is expected
        // here.
        EXPECT_FALSE(vyrtest::ValidateFragment(other.MainFragmentSource()).empty()) << "two mains cannot compile";
    }
}

TEST(SetupEffect, ParameterUniformsComeInIndexOrderBeforeTheEffectText) {
    IMAG_Brush brush;
    const std::string source = brush.BuildFragmentSource(brush.GetFragmentShader());
    size_t last = 0;
    for (const auto& p : brush.GetParams()) {
        const std::string decl = "uniform float " + p->GetName() + ";\n";
        // This count also catches a missing declaration, which the order check below would let
        // through: find then returns npos, which is greater than any earlier position.
        EXPECT_EQ(Count(source, decl), 1u) << decl;
        size_t at = source.find(decl);
        EXPECT_GT(at, last) << decl;
        last = at;
    }
    // GLSL needs a uniform declared before it is used, so the last declaration must still come
    // ahead of the effect's text.
    EXPECT_LT(last, source.find("#define FX_GENERIC_INERTIA"));
    // Only white space and comments may precede the version directive in GLSL, so nothing can be
    // put in front of this header.
    EXPECT_EQ(source.find("\n\t\t#version 410 core\n"), 0u);
}

TEST(SetupEffect, PreAndStateSourcesKeepIuvAndCallTheirEntryPoints) {
    const std::string src =
        "\nvec4 fxPre( vec2 uv ) { return vec4( uv, 0.0, 1.0 ); }\n"
        "vec4 fxState( vec2 uv ) { return texture( inputTexture, i_uv ); }\n"
        "void main()\n{\n\tfragColor = texture( inputTexture, i_uv );\n}\n";
    EffectSettings s;
    s.pre = true;
    s.state = true;
    TestEffect fx(src, s);
    const std::string& pre = fx.PreSource();
    const std::string& state = fx.StateSource();
    EXPECT_EQ(pre.rfind("#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0), 0u);
    EXPECT_EQ(state.rfind("#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0), 0u);
    // The two passes differ in their lower bound: the pre pass may store negative values down to
    // -65000, while the state pass cuts them off at 0.
    EXPECT_TRUE(Has(pre, "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
                         "vec4( 65000.0 ) ); }\n"));
    EXPECT_TRUE(Has(state, "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), "
                           "vec4( 65000.0 ) ); }\n"));
    for (const std::string* t : {&pre, &state}) {
        // Each pass brings its own main, so the effect's main is renamed out of the way and stays
        // as an uncalled function. Its i_uv is kept, unlike in the main program.
        EXPECT_TRUE(Has(*t, "void fxUnusedMainVyr()\n{\n\tfragColor = texture( inputTexture, i_uv );"));
        EXPECT_FALSE(Has(*t, "fxMainVyr"));
        EXPECT_FALSE(Has(*t, "FX_GENERIC_INERTIA")) << "no part of the main wrapper";
    }
    EXPECT_TRUE(Has(fx.GetFragmentShader(), "texture( inputTexture, fxUV )"));
    EXPECT_FALSE(Has(fx.GetFragmentShader(), "FX_PRE")) << "the main program defines neither";

    // The same source with both settings off yields no pass texts: the settings decide, not the
    // presence of fxPre or fxState in the text.
    TestEffect plain(src);
    EXPECT_TRUE(plain.PreSource().empty());
    EXPECT_TRUE(plain.StateSource().empty());
}

TEST(SetupEffect, EveryAssembledProgramPassesTheOfflineValidator) {
    const std::string src =
        "\nvec4 fxPre( vec2 uv ) { return srcPM( uv ) * 0.5; }\n"
        "vec4 fxState( vec2 uv ) { return stateAt( uv ) * 0.9 + srcPM( uv ); }\n"
        "void main()\n{\n\tvec2 uv = i_uv / maxUV;\n\tfragColor = safePM( over( preAt( uv ), stateAt( uv ) ) );\n}\n";
    struct Variant {
        const char* name;
        EffectSettings settings;
    };
    EffectSettings full;
    full.pre = full.state = true;
    EffectSettings flat;
    flat.make3D = false;
    flat.ownParams = {Range("Motion_Sens")};
    flat.maskKind = 2;
    EffectSettings luma;
    luma.maskKind = 1;
    const Variant variants[] = {{"all passes", full}, {"no 3D, own motion", flat}, {"luma key", luma}};
    for (const Variant& v : variants) {
        TestEffect fx(src, v.settings);
        EXPECT_EQ(vyrtest::ValidateFragment(fx.MainFragmentSource()), "") << v.name << " main";
        // An unused pass has an empty text, which is no program to validate, so each pass is
        // checked only where the variant turns it on.
        if (fx.UsesPre()) {
            EXPECT_EQ(vyrtest::ValidateFragment(fx.PreFragmentSource()), "") << v.name << " pre";
        }
        if (fx.UsesState()) {
            EXPECT_EQ(vyrtest::ValidateFragment(fx.StateFragmentSource()), "") << v.name << " state";
        }
    }
    // An effect reading the physics itself: no generic inertia section.
    TestEffect physics("\nvoid main()\n{\n\tfragColor = vec4( bodyVel( fxUV ), inertiaD( fxUV ) );\n}\n");
    EXPECT_EQ(vyrtest::ValidateFragment(physics.MainFragmentSource()), "");

    IMAG_Brush brush;
    EXPECT_EQ(vyrtest::ValidateFragment(brush.BuildFragmentSource(brush.GetFragmentShader())), "") << "brush";
}

}  // namespace
