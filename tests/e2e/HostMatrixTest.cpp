// Hosts differ in how they hand over their input and their viewport: the
// input's format (RGBA8, or RGBA16F and RGBA32F from 16-bit and float
// pipelines), its wrap mode (many hosts set only the filters and leave GL's
// repeat), a texture allocated larger than the picture, a viewport of any
// size down to one pixel, placed anywhere in the framebuffer, and a GL
// viewport that differs from the one announced through FFGL. In every case
// the plugin must draw the picture it draws when it does all the work
// directly (FX_FULL_WORK: none of the cheaper paths), and the wrap mode must
// not change the picture at all.
#include <string>
#include <utility>
#include <vector>

#include "support/Pictures.h"
#include "support/PluginFixture.h"
#include "tools/host/HostPlatform.h"

namespace {

using vyrhost::InputKind;

// A performer that touches the left and bottom edges of the frame (where a
// filtered read at the edge meets the other side under repeat wrap) and a
// disc that moves a little every frame.
vyrhost::Image EdgeFigure(int w, int h, int frame) {
    vyrhost::Image img = vyrtest::Disc(w, h, 0.6f * w + 0.02f * w * frame, 0.55f * h, 0.25f * std::min(w, h) + 1.0f, 1.5f);
    for (int y = 0; y < std::max(1, h / 3); ++y)
        for (int x = 0; x < std::max(1, w / 4); ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(60 + (x * 7) % 150);
            p[1] = uint8_t(200 - (y * 5) % 120);
            p[2] = 110;
            p[3] = 255;
        }
    return img;
}

// A figure alone in the middle of the frame, moving right.
vyrhost::Image MiddleFigure(int w, int h, int frame) {
    return vyrtest::Disc(w, h, 0.3f * w + 0.05f * w * frame, 0.5f * h, 0.3f * std::min(w, h) + 1.0f, 2.0f);
}

struct Row {
    const char* name;
    InputKind::Format format;
    std::vector<InputKind::Wrap> wraps;  // each must give the same picture as the first
    int width, height;                    // the GL viewport (and the output's size)
    int hwWidth = 0, hwHeight = 0;        // the input texture's allocation (0: the picture's size)
    int announcedWidth = 0, announcedHeight = 0;  // the FFGL viewport (0: the GL one)
    int offsetX = 0, offsetY = 0;         // the GL viewport's corner in a framebuffer that much larger
    std::vector<std::pair<const char*, float>> settings = {};  // the last frames switch the second half on
    std::vector<std::pair<const char*, float>> later = {};
    vyrhost::Image (*figure)(int w, int h, int frame) = EdgeFigure;
};

const std::vector<InputKind::Wrap> kEveryWrap = {InputKind::kClampToEdge, InputKind::kRepeat,
                                                 InputKind::kMirroredRepeat, InputKind::kDefaultWrap};

std::vector<Row> Rows() {
    std::vector<Row> rows = {
        // Without stabilisation every pass reads the host's texture itself.
        {"RGBA8, Edge_Smooth 0", InputKind::kRgba8, kEveryWrap, 160, 90, 0, 0, 0, 0, 0, 0, {{"Edge_Smooth", 0.0f}}},
        {"RGBA16F, defaults then Scope Full Frame", InputKind::kRgba16F, kEveryWrap, 160, 90, 0, 0, 0, 0, 0, 0, {},
         {{"Scope", 0.0f}}},
        {"RGBA32F, Studio 3D then Edge_Smooth 0", InputKind::kRgba32F, {InputKind::kRepeat, InputKind::kClampToEdge},
         160, 90, 0, 0, 0, 0, 0, 0, {{"Studio_3D", 0.8f}}, {{"Edge_Smooth", 0.0f}}},
        // Viewports below the tile size and the reduced targets' 16 pixels.
        {"1 x 1", InputKind::kRgba8, {InputKind::kDefaultWrap}, 1, 1},
        {"12 x 10, 16-bit", InputKind::kRgba16F, {InputKind::kRepeat, InputKind::kClampToEdge}, 12, 10},
        {"9 x 64 at 50%, then debris", InputKind::kRgba8, {InputKind::kMirroredRepeat}, 9, 64, 0, 0, 0, 0, 0, 0,
         {{"Render_Scale", 3.0f}}, {{"Material", 2.0f}, {"Debris", 1.0f}}},
        {"64 x 12, Edge_Smooth 0", InputKind::kRgba32F, {InputKind::kDefaultWrap}, 64, 12, 0, 0, 0, 0, 0, 0,
         {{"Edge_Smooth", 0.0f}}},
        // A tall field under a small reduced output: a tile's reach covers
        // much of the field.
        {"49 x 121 at 75%, Studio 3D", InputKind::kRgba8, {InputKind::kClampToEdge}, 49, 121, 0, 0, 0, 0, 0, 0,
         {{"Render_Scale", 2.0f}, {"Studio_3D", 1.0f}, {"Inertia", 1.3f}}, {}, MiddleFigure},
        // Portrait, odd sizes, debris.
        {"257 x 480, debris", InputKind::kRgba32F, {InputKind::kClampToEdge}, 257, 480, 0, 0, 0, 0, 0, 0,
         {{"Material", 1.0f}, {"Debris", 1.0f}}},
        // A picture in the corner of a larger texture.
        {"333 x 251 in 512 x 256", InputKind::kRgba8, {InputKind::kRepeat, InputKind::kClampToEdge}, 333, 251, 512, 256,
         0, 0, 0, 0, {}, {{"Edge_Smooth", 0.0f}}},
        // The GL viewport somewhere in a larger framebuffer.
        {"viewport at (8, 6)", InputKind::kRgba8, {InputKind::kDefaultWrap}, 160, 90, 0, 0, 0, 0, 8, 6, {},
         {{"Studio_3D", 0.5f}}},
        // The host announced another viewport than the GL one it draws into:
        // the picture is made for the announced one on every path.
        {"announced 320 x 180, GL 160 x 90", InputKind::kRgba8, {InputKind::kClampToEdge}, 160, 90, 0, 0, 320, 180,
         0, 0, {}, {{"Scope", 0.0f}}},
        {"announced 96 x 54, GL 160 x 90 at (4, 2), 50%", InputKind::kRgba16F, {InputKind::kDefaultWrap}, 160, 90, 0,
         0, 96, 54, 4, 2, {{"Render_Scale", 3.0f}}, {{"Render_Scale", 0.0f}, {"Studio_3D", 1.0f}}},
    };
#if !defined(_WIN32)
    // Full HD costs seconds a frame on a software rasterizer under Wine.
    rows.push_back({"1920 x 1080", InputKind::kRgba16F, {InputKind::kDefaultWrap}, 1920, 1080, 0, 0, 0, 0, 0, 0, {},
                    {{"Scope", 0.0f}}});
#endif
    return rows;
}

class HostMatrix : public vyrtest::PluginTest {
protected:
    // An instance as the host makes it; with fullWork, one that takes none
    // of the cheaper paths.
    void* Instance(const Row& row, bool fullWork) {
        if (fullWork) vyrhost::platform::SetEnvironment("FX_FULL_WORK", "1");
        void* instance = host().instantiate(row.announcedWidth ? row.announcedWidth : row.width,
                                            row.announcedHeight ? row.announcedHeight : row.height);
        if (fullWork) vyrhost::platform::SetEnvironment("FX_FULL_WORK", "0");
        EXPECT_NE(instance, nullptr) << row.name;
        // The brush's own animation runs on the wall clock: still it, so two
        // instances given the same pictures draw the same frames.
        if (instance) {
            EXPECT_EQ(host().setParam(instance, "Speed", 0.0f), FF_SUCCESS);
        }
        return instance;
    }
};

TEST_F(HostMatrix, EveryHostGetsThePictureOfDoingAllTheWorkWhateverItsWrapMode) {
    for (const Row& row : Rows()) {
        const int fbWidth = row.width + 2 * row.offsetX, fbHeight = row.height + 2 * row.offsetY;
        std::vector<uint8_t> firstWrap;
        for (InputKind::Wrap wrap : row.wraps) {
            const std::string name = std::string(row.name) + ", " + vyrhost::FormatName(row.format) + " " +
                                     vyrhost::WrapName(wrap);
            vyrhost::InputTexture input(row.width, row.height, row.hwWidth, row.hwHeight, InputKind{row.format, wrap});
            vyrhost::HostFramebuffer cheapOut(fbWidth, fbHeight), fullOut(fbWidth, fbHeight);
            host().setTarget(cheapOut.fbo(), row.offsetX, row.offsetY, row.width, row.height);
            void* cheap = Instance(row, false);
            host().setTarget(fullOut.fbo(), row.offsetX, row.offsetY, row.width, row.height);
            void* full = Instance(row, true);
            if (!cheap || !full) return;
            for (void* instance : {cheap, full})
                for (const auto& [param, value] : row.settings) host().setParam(instance, param, value);

            const int frames = 4;
            for (int frame = 0; frame < frames; ++frame) {
                if (frame == frames / 2)
                    for (void* instance : {cheap, full})
                        for (const auto& [param, value] : row.later) host().setParam(instance, param, value);
                input.upload(row.figure(row.width, row.height, frame));
                struct Out {
                    void* instance;
                    vyrhost::HostFramebuffer* fb;
                };
                for (Out o : {Out{cheap, &cheapOut}, Out{full, &fullOut}}) {
                    host().setTarget(o.fb->fbo(), row.offsetX, row.offsetY, row.width, row.height);
                    o.fb->clear(0, 0, 0, 0);
                    host().setTime(o.instance, frame / 60.0);
                    ASSERT_EQ(host().process(o.instance, input), FF_SUCCESS) << name << ", frame " << frame;
                }
                const vyrhost::Image a = cheapOut.read(), b = fullOut.read();
                size_t differing = 0, firstAt = 0;
                for (size_t k = 0; k < a.rgba.size(); ++k)
                    if (a.rgba[k] != b.rgba[k] && differing++ == 0) firstAt = k / 4;
                EXPECT_EQ(differing, 0u) << name << ", frame " << frame << ": first difference at "
                                         << firstAt % size_t(fbWidth) << "," << firstAt / size_t(fbWidth);
                if (frame == frames - 1) {
                    if (firstWrap.empty())
                        firstWrap = a.rgba;
                    else
                        EXPECT_TRUE(a.rgba == firstWrap) << name << ": another picture than with "
                                                         << vyrhost::WrapName(row.wraps.front()) << " wrap";
                }
            }
            EXPECT_EQ(host().deinstantiate(cheap), FF_SUCCESS);
            EXPECT_EQ(host().deinstantiate(full), FF_SUCCESS);
        }
    }
}

}  // namespace

namespace {

// A host with a 16-bit or float pipeline that hands over an 8-bit picture.
struct FormatCase {
    const char* name;
    InputKind::Format format;
    std::vector<std::pair<const char*, float>> settings;
    int hwWidth = 0, hwHeight = 0;  // the input texture's allocation (0: the picture's size)
};

}  // namespace

// Without stabilisation the passes read an 8-bit copy of any input that is
// not RGBA8, as they read the stabilisation's 8-bit output: the picture is
// the one an RGBA8 host gets for the same 8-bit picture, byte for byte.
// Reading a half-float texture directly gives the same values but for the
// half's rounding, which moves the odd byte.
TEST_F(HostMatrix, AHostHandingAnEightBitPictureInAnotherFormatGetsTheRgba8HostsPicture) {
    const std::vector<FormatCase> cases = {
        {"RGBA16F, Edge_Smooth 0", InputKind::kRgba16F, {{"Edge_Smooth", 0.0f}}},
        {"RGBA16F, Scope Full Frame with Studio 3D", InputKind::kRgba16F, {{"Scope", 0.0f}, {"Studio_3D", 1.0f}}},
        {"RGBA32F, Scope Full Frame, in 256 x 128", InputKind::kRgba32F, {{"Scope", 0.0f}}, 256, 128},
        {"RGBA16F, Edge_Smooth 0, debris", InputKind::kRgba16F,
         {{"Edge_Smooth", 0.0f}, {"Material", 1.0f}, {"Debris", 1.0f}}},
        {"RGBA32F, Edge_Smooth 0 at 50%", InputKind::kRgba32F, {{"Edge_Smooth", 0.0f}, {"Render_Scale", 3.0f}}},
    };
    const int w = 160, h = 90;
    const Row plain{"", InputKind::kRgba8, {}, w, h};
    for (const FormatCase& c : cases) {
        vyrhost::InputTexture eight(w, h, c.hwWidth, c.hwHeight, InputKind{InputKind::kRgba8, InputKind::kDefaultWrap});
        vyrhost::InputTexture other(w, h, c.hwWidth, c.hwHeight, InputKind{c.format, InputKind::kDefaultWrap});
        vyrhost::HostFramebuffer eightOut(w, h), otherOut(w, h);
        host().setTarget(eightOut.fbo(), 0, 0, w, h);
        void* a = Instance(plain, false);
        host().setTarget(otherOut.fbo(), 0, 0, w, h);
        void* b = Instance(plain, false);
        if (!a || !b) return;
        for (void* instance : {a, b})
            for (const auto& [param, value] : c.settings) host().setParam(instance, param, value);
        for (int frame = 0; frame < 4; ++frame) {
            const vyrhost::Image picture = EdgeFigure(w, h, frame);
            eight.upload(picture);
            other.upload(picture);
            host().setTarget(eightOut.fbo(), 0, 0, w, h);
            eightOut.clear(0, 0, 0, 0);
            host().setTime(a, frame / 60.0);
            ASSERT_EQ(host().process(a, eight), FF_SUCCESS) << c.name;
            host().setTarget(otherOut.fbo(), 0, 0, w, h);
            otherOut.clear(0, 0, 0, 0);
            host().setTime(b, frame / 60.0);
            ASSERT_EQ(host().process(b, other), FF_SUCCESS) << c.name;
            const vyrhost::Image x = eightOut.read(), y = otherOut.read();
            size_t differing = 0;
            for (size_t k = 0; k < x.rgba.size(); ++k) differing += x.rgba[k] != y.rgba[k];
            EXPECT_EQ(differing, 0u) << c.name << ", frame " << frame;
        }
        EXPECT_EQ(host().deinstantiate(a), FF_SUCCESS);
        EXPECT_EQ(host().deinstantiate(b), FF_SUCCESS);
    }
}
