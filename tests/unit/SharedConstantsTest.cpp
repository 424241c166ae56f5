// The numbers the framework's C++ shares with its GLSL (fx/SharedConstants.h)
// reach every program the plugin builds, each reads in the shaders as exactly
// the C++ constant, of the same type, and the passes that read one take it
// from its define alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "fx/PassAssembly.h"
#include "fx/SharedConstants.h"
#include "fx/debris/Debris.h"
#include "fx/pipeline/Programs.h"
#include "platform/gl/ProgramRegistry.h"
#include "support/GlTestEnv.h"
#include "support/InProcessRig.h"
#include "support/PassProbe.h"

namespace {

class SharedConstants : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What a program does, for the failure messages: the first comment line of
// its fragment text outside the shared block.
std::string NameOf(std::string fragment) {
    const std::string block = vyr::SharedConstantsBlock();
    for (size_t at = fragment.find(block); at != std::string::npos; at = fragment.find(block))
        fragment.erase(at, block.size());
    const size_t at = fragment.find("\n//");
    return at == std::string::npos ? fragment.substr(0, fragment.find('\n'))
                                   : fragment.substr(at + 1, fragment.find('\n', at + 1) - at - 1);
}

}  // namespace

// Every fragment text an instance builds, and the debris render holding all
// nine shapes, which only a test asks for: the main and lean programs, the
// effect's memory passes, the framework's passes and debris's.
TEST_F(SharedConstants, EveryProgramOfThePluginIsBuiltWithThem) {
    std::vector<std::string> fragments;
    {
        vyrtest::InProcessRig rig(64, 36);
        ASSERT_TRUE(rig.ok());
        for (const vyr::gl::ProgramSources& p : vyr::gl::RegisteredSourcesForTesting())
            fragments.push_back(p.fragment);
    }
    fragments.push_back(vyr::Debris::RenderText(-1));
    EXPECT_GE(fragments.size(), 30u);
    const std::string block = vyr::SharedConstantsBlock();
    for (const std::string& f : fragments)
        EXPECT_EQ(Occurrences(f, block), 1u) << NameOf(f);
}

// Each define, compiled as a pass is, against its constant: the same bits,
// and an int where the constant is one (the overload an int literal picks).
TEST_F(SharedConstants, EachReadsInTheShadersAsItsConstant) {
    const std::vector<vyr::SharedConstant>& table = vyr::SharedConstantTable();
    std::string text =
        "#version 410 core\n"
        "in vec2 uv;\n"
        "out vec4 fragColor;\n"
        "float kindOf( int v ) { return 1.0; }\n"
        "float kindOf( float v ) { return 2.0; }\n"
        "void main()\n"
        "{\n"
        "\tint i = int( gl_FragCoord.x );\n"
        "\tfragColor = vec4( 0.0 );\n";
    for (size_t k = 0; k < table.size(); ++k) {
        const std::string name = table[k].name;
        text += "\tif ( i == " + std::to_string(k) + " )\n";
        text += "\t\tfragColor = vec4( float( " + name + " ), kindOf( " + name + " ), 0.0, 1.0 );\n";
    }
    text += "}\n";
    vyrtest::PassProbe probe(vyr::BuildPassText(text.c_str()));
    ASSERT_TRUE(probe.ok());
    const std::vector<float> out = probe.Run(int(table.size()), 1);
    for (size_t k = 0; k < table.size(); ++k) {
        const int* integer = std::get_if<int>(&table[k].value);
        const float expected = integer ? float(*integer) : std::get<float>(table[k].value);
        uint32_t read = 0, want = 0;
        std::memcpy(&read, &out[k * 4], 4);
        std::memcpy(&want, &expected, 4);
        EXPECT_EQ(read, want) << table[k].name << " reads " << out[k * 4] << ", its constant is " << expected;
        EXPECT_EQ(out[k * 4 + 1], integer ? 1.0f : 2.0f) << table[k].name << (integer ? " is no int" : " is no float");
    }
}

// The tile map's block passes (cells of the stage input, blocks of the mask
// field), built with their size's define at half, once and twice the C++
// constant: one value at a texel marks its own block of that size and no
// other, so no other number of that size is left in their texts.
TEST_F(SharedConstants, TheTileMapsBlockPassesTakeTheirSizesFromTheirDefines) {
    struct Pass {
        vyr::ProgramId program;
        const char* define;
        int size;            // the C++ constant
        const char* sampler;
        int channel;         // the channel that counts
        float value;         // what one texel holds
        bool maxOut;         // the block's largest value (else 1 where found)
    };
    const Pass passes[] = {
        {vyr::ProgramId::kTileCells, "FX_CELL_SIZE", vyr::kCellSize, "inputTexture", 3, 0.5f, false},
        {vyr::ProgramId::kTileFieldMax, "FX_FIELD_BLOCK_SIZE", vyr::kFieldBlockSize, "fieldTex", 2, 0.25f, true},
    };
    for (const Pass& pass : passes) {
        const std::string built = vyr::PassFragmentText(pass.program);
        const std::string line = "#define " + std::string(pass.define) + " " + std::to_string(pass.size) + "\n";
        ASSERT_EQ(Occurrences(built, line), 1u) << pass.define;
        for (int size : {pass.size / 2, pass.size, pass.size * 2}) {
            std::string text = built;
            text.replace(text.find(line), line.size(),
                         "#define " + std::string(pass.define) + " " + std::to_string(size) + "\n");
            vyrtest::PassProbe probe(text);
            ASSERT_TRUE(probe.ok()) << pass.define << " " << size;
            // Three blocks and one texel across, two and one texel up.
            const int w = 3 * size + 1, h = 2 * size + 1;
            const int bw = (w + size - 1) / size, bh = (h + size - 1) / size;
            const std::pair<int, int> texels[] = {{0, 0}, {size - 1, size}, {size, size - 1}, {w - 1, h - 1},
                                                  {2 * size + 1, 1}};
            for (auto [x, y] : texels) {
                std::vector<float> t(size_t(w) * h * 4, 0.0f);
                t[(size_t(y) * w + x) * 4 + size_t(pass.channel)] = pass.value;
                probe.Texture(0, pass.sampler, w, h, t);
                const std::vector<float> out = probe.Run(bw, bh);
                for (int by = 0; by < bh; ++by)
                    for (int bx = 0; bx < bw; ++bx) {
                        const bool own = bx == x / size && by == y / size;
                        EXPECT_EQ(out[(size_t(by) * bw + bx) * 4], own ? (pass.maxOut ? pass.value : 1.0f) : 0.0f)
                            << pass.define << " " << size << ", texel " << x << "," << y << ": block " << bx << ","
                            << by;
                    }
            }
        }
    }
}
