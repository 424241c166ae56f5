// A bench for the debris system on its own: crafted mask, physics and motion
// fields, a crafted effect picture in the capture target, piece state written
// and read directly, and an RGBA32F target standing in for the host's
// framebuffer, so one debris step can be checked number by number.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "fx/debris/Debris.h"
#include "fx/debris/Materials.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "support/GlTestEnv.h"

namespace vyrtest {

using Rgba = std::array<float, 4>;

// One piece's state, field by field.
struct Piece {
    float px = 0, py = 0, vx = 0, vy = 0;            // stage 0
    float life = 0, grav = 0, ang = 0, spin = 0;     // stage 1
    float size = 0, sd = 0, spawned = 0, lifeS = 0;  // stage 2
    float z = 0, vz = 0, tilt = 0, tspd = 0;         // stage 3

    const float* Stage(int s) const { return &px + 4 * s; }
    float* Stage(int s) { return &px + 4 * s; }
};
static_assert(sizeof(Piece) == 16 * sizeof(float), "four packed RGBA stages");

// Material indices of the "Material" option.
enum MaterialIndex {
    kNone = 0,
    kAuto = 1,
    kFragment = 2,
    kSolid = 3,
    kLeafPaper = 4,
    kWater = 5,
    kViscous = 6,
    kGasFire = 7,
    kLight = 8,
    kSparks = 9,
    kSandDust = 10,
    kDigital = 11,
};

inline const vyr::DebrisMaterial& Row(int material) { return vyr::kDebrisMaterials[vyr::DebrisMaterialRow(material, 4)]; }

class DebrisBench {
public:
    static constexpr int kFieldW = 96, kFieldH = 54;

    DebrisBench(int width = 160, int height = 90) : width_(width), height_(height) {
        quad_.Initialise();
        host_.Create(width, height, GL_RGBA32F);
        mask_ = MakeField();
        phys_ = MakeField();
        motion_ = MakeField();
    }
    ~DebrisBench() {
        debris.Clean();
        quad_.Release();
        host_.Release();
        glDeleteTextures(1, &mask_);
        glDeleteTextures(1, &phys_);
        glDeleteTextures(1, &motion_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    vyr::Debris debris;

    int Width() const { return width_; }
    int Height() const { return height_; }
    float Aspect() const { return float(width_) / float(height_); }
    GLuint HostFbo() const { return host_.Fbo(); }
    GLuint MaskField() const { return mask_; }

    // Fields at uv (texel centres), as RGBA floats.
    void SetMask(const std::function<Rgba(float, float)>& f) { Fill(mask_, f); }
    void SetPhys(const std::function<Rgba(float, float)>& f) { Fill(phys_, f); }
    void SetMotion(const std::function<Rgba(float, float)>& f) { Fill(motion_, f); }

    bool Prepare() { return Prepare(width_, height_); }
    // As the framework does it: the programs started once and asked where
    // they stand (without background compilation they are done at once),
    // then the targets for the size.
    bool Prepare(int w, int h) {
        glBindFramebuffer(GL_FRAMEBUFFER, host_.Fbo());
        glViewport(0, 0, width_, height_);
        debris.StartPrograms();
        debris.PollPrograms();
        return debris.Prepare(w, h);
    }

    // The effect's picture of this frame (premultiplied floats, stored as RGBA8).
    void SetCapture(const std::function<Rgba(float, float)>& f) {
        const int w = debris.CaptureWidth(), h = debris.CaptureHeight();
        std::vector<uint8_t> bytes(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba c = f((x + 0.5f) / w, (y + 0.5f) / h);
                for (int k = 0; k < 4; ++k)
                    bytes[(size_t(y) * w + x) * 4 + k] =
                        uint8_t(std::lround(std::min(1.0f, std::max(0.0f, c[k])) * 255.0f));
            }
        Upload(debris.CaptureTexture(), 0, 0, w, h, GL_UNSIGNED_BYTE, bytes.data());
    }

    // Piece state of the latest copy.
    std::vector<Piece> ReadState() {
        std::vector<Piece> pieces(vyr::Debris::kPieces);
        std::vector<float> texels(vyr::Debris::kPieces * 4);
        for (int s = 0; s < vyr::Debris::kStages; ++s) {
            glBindTexture(GL_TEXTURE_2D, debris.StateTexture(debris.CurrentCopy(), s));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
            for (int i = 0; i < vyr::Debris::kPieces; ++i)
                for (int k = 0; k < 4; ++k) pieces[i].Stage(s)[k] = texels[i * 4 + k];
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return pieces;
    }
    void WriteState(const std::vector<Piece>& pieces) {
        std::vector<float> texels(vyr::Debris::kPieces * 4);
        for (int s = 0; s < vyr::Debris::kStages; ++s) {
            for (int i = 0; i < vyr::Debris::kPieces; ++i)
                for (int k = 0; k < 4; ++k) texels[i * 4 + k] = pieces[i].Stage(s)[k];
            Upload(debris.StateTexture(debris.CurrentCopy(), s), 0, 0, vyr::Debris::kPieces, 1, GL_FLOAT,
                   texels.data());
        }
    }
    static std::vector<Piece> AllDead() { return std::vector<Piece>(vyr::Debris::kPieces); }

    // Fills piece i's tile of the latest atlas with one premultiplied colour.
    void SetTile(int i, Rgba c) {
        std::vector<uint8_t> bytes(32 * 32 * 4);
        for (size_t p = 0; p < bytes.size(); p += 4)
            for (int k = 0; k < 4; ++k) bytes[p + k] = uint8_t(std::lround(c[k] * 255.0f));
        Upload(debris.AtlasTexture(debris.CurrentCopy()), (i % 12) * 32, (i / 12) * 32, 32, 32, GL_UNSIGNED_BYTE,
               bytes.data());
    }
    // Piece i's tile of the latest atlas as floats, rows bottom-up.
    std::vector<float> ReadTile(int i) {
        std::vector<float> atlas(size_t(vyr::Debris::kAtlasWidth) * vyr::Debris::kAtlasHeight * 4);
        glBindTexture(GL_TEXTURE_2D, debris.AtlasTexture(debris.CurrentCopy()));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, atlas.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<float> tile(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                for (int k = 0; k < 4; ++k)
                    tile[(y * 32 + x) * 4 + k] =
                        atlas[(size_t((i / 12) * 32 + y) * vyr::Debris::kAtlasWidth + (i % 12) * 32 + x) * 4 + k];
        return tile;
    }

    // A frame record for the bench; the motion field is used only when asked.
    vyr::DebrisFrame Frame(int material, float amount = 0.0f, bool useMotion = false) const {
        vyr::DebrisFrame f;
        f.hostFbo = host_.Fbo();
        f.hostViewport[2] = width_;
        f.hostViewport[3] = height_;
        f.maskField = mask_;
        f.physField = phys_;
        f.motionField = useMotion ? motion_ : 0;
        f.amount = amount;
        f.material = material;
        f.defaultMaterial = 4;
        return f;
    }

    void Step(const vyr::DebrisFrame& f) {
        glBindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        glViewport(f.hostViewport[0], f.hostViewport[1], f.hostViewport[2], f.hostViewport[3]);
        debris.Step(f, quad_);
    }

    // The stand-in host framebuffer, rows bottom-up.
    std::vector<float> ReadHost() {
        std::vector<float> px(size_t(width_) * height_ * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, host_.Fbo());
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, px.data());
        return px;
    }
    const float* At(const std::vector<float>& px, int x, int y) const { return &px[(size_t(y) * width_ + x) * 4]; }

private:
    static GLuint MakeField() {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kFieldW, kFieldH, 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        std::vector<float> zero(size_t(kFieldW) * kFieldH * 4, 0.0f);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFieldW, kFieldH, GL_RGBA, GL_FLOAT, zero.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    static void Fill(GLuint texture, const std::function<Rgba(float, float)>& f) {
        std::vector<float> texels(size_t(kFieldW) * kFieldH * 4);
        for (int y = 0; y < kFieldH; ++y)
            for (int x = 0; x < kFieldW; ++x) {
                const Rgba c = f((x + 0.5f) / kFieldW, (y + 0.5f) / kFieldH);
                for (int k = 0; k < 4; ++k) texels[(size_t(y) * kFieldW + x) * 4 + k] = c[k];
            }
        Upload(texture, 0, 0, kFieldW, kFieldH, GL_FLOAT, texels.data());
    }
    static void Upload(GLuint texture, int x, int y, int w, int h, GLenum type, const void* data) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, type, data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    int width_, height_;
    vyr::gl::ScreenQuad quad_;
    vyr::gl::RenderTarget host_;
    GLuint mask_ = 0, phys_ = 0, motion_ = 0;
};

// The exact drag step of a live piece, in double precision: terminal velocity
// gv = (0, -grav tau), k = exp(-dt / tau).
struct Drag {
    double k, tau, vx, vy, px, py;
    Drag(const Piece& p, const vyr::DebrisMaterial& m, double dt) {
        const double mid = 0.5 * (double(m.mSizeMin) + m.mSizeMax);
        tau = m.mTau * std::min(2.8, std::max(0.35, p.size / mid));
        k = std::exp(-dt / tau);
        const double gy = -double(p.grav) * tau;
        vx = p.vx * k;
        vy = gy + (p.vy - gy) * k;
        px = p.px + p.vx * tau * (1.0 - k);
        py = p.py + gy * dt + (p.vy - gy) * tau * (1.0 - k);
    }
};

}  // namespace vyrtest
