// The field-size targets: created on the first frame and whenever the
// viewport's aspect changes the field height, which restarts every temporal
// field (mask smoothing, motion trail, body physics).
#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "platform/gl/Label.h"

namespace {

bool Recreate(vyr::gl::RenderTarget& t, int w, int h) { return t.Ensure(w, h, GL_RGBA16F); }

// A framebuffer writing two targets (attachments 0 and 1) at once; 0 when
// the driver will not have it.
GLuint PairFramebuffer(const vyr::gl::RenderTarget& first, const vyr::gl::RenderTarget& second) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.Texture(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.Texture(), 0);
    static const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    return fbo;
}

}  // namespace

void FXBase::ReleaseFieldFramebuffers() {
    for (GLuint* fbo : {&maskMotion_[0], &maskMotion_[1], &physBoth_[0], &physBoth_[1], &slopesBoth_}) {
        if (*fbo) glDeleteFramebuffers(1, fbo);
        *fbo = 0;
    }
}

bool FXBase::PrepareFieldTargets(int fieldHeight, GLuint hostFbo) {
    const int w = vyr::kFieldWidth, h = fieldHeight;
    if (fieldWidth_ == w && fieldHeight_ == h && fieldRaw_.Exists() && fieldBlur_.Exists()) return true;

    if (!Recreate(fieldRaw_, w, h) || !Recreate(fieldBlur_, w, h) || !Recreate(fieldPair_.t[0], w, h) ||
        // A texel wider than the field on every side (field_slopes.glsl);
        // full float, as the field's differences are.
        !fieldSlopes_.Ensure(w + 2, h + 2, GL_RGBA32F) || !fieldMaskSlopes_.Ensure(w + 2, h + 2, GL_RG32F) ||
        !Recreate(fieldPair_.t[1], w, h)) {
        // Forget the old size too: some targets may already have the new one,
        // and a return to the old aspect must not take them as ready.
        fieldWidth_ = fieldHeight_ = 0;
        return false;
    }
    fieldWidth_ = w;
    fieldHeight_ = h;
    carry_.field.Restart();

    bool ok = true;
    ReleaseFieldFramebuffers();
    if (motionParams) {
        ok = Recreate(motionPair_.t[0], w, h) && Recreate(motionPair_.t[1], w, h);
        if (ok) {
            motionPair_.t[0].ClearToTransparent();
            motionPair_.t[1].ClearToTransparent();
            carry_.motion.Restart();
            // Two targets of one size and format: always complete but where
            // the driver is out of memory.
            for (int k = 0; ok && k < 2; ++k) {
                maskMotion_[k] = PairFramebuffer(fieldRaw_, motionPair_.t[k]);
                vyr::gl::Label(GL_FRAMEBUFFER, maskMotion_[k], "vyr mask and motion field");
                ok = maskMotion_[k] != 0;
            }
        }
    }
    slopesBoth_ = PairFramebuffer(fieldSlopes_, fieldMaskSlopes_);
    vyr::gl::Label(GL_FRAMEBUFFER, slopesBoth_, "vyr field slopes");
    if (ok) {
        // Full float: the gradients reach hundreds per uv and their products
        // are summed over the flow window.
        ok = physGrad_.Ensure(w, h, GL_RGBA32F);
    }
    for (int k = 0; ok && k < 2; ++k) {
        ok = Recreate(phys_[k], w, h) && Recreate(spring_[k], w, h);
        if (ok && k == 0 && genericInertia) ok = Recreate(inertiaTarget_, w, h);
        if (ok) {
            phys_[k].ClearToTransparent();
            spring_[k].ClearToTransparent();
            physBoth_[k] = PairFramebuffer(spring_[k], phys_[k]);
            vyr::gl::Label(GL_FRAMEBUFFER, physBoth_[k], "vyr body physics and spring");
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    if (!ok) {
        // Keep the stored size from forcing a retry of the mask targets only:
        // the next frame recreates everything.
        fieldWidth_ = fieldHeight_ = 0;
        return false;
    }
    carry_.physics.Restart();
    timeline_.lastPhysicsTime = -1.0;
    return true;
}
