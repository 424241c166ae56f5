// The field-size targets: created on the first frame and whenever the
// viewport's aspect changes the field height, which restarts every temporal
// field (mask smoothing, motion trail, body physics).
#include "fx/pipeline/Fields.h"
#include "fx/pipeline/FrameMath.h"
#include "platform/gl/Label.h"

namespace vyr {

namespace {

bool Recreate(gl::RenderTarget& t, int w, int h) { return t.Ensure(w, h, GL_RGBA16F); }

// A framebuffer writing two targets (attachments 0 and 1) at once; 0 when
// the driver will not have it.
GLuint PairFramebuffer(const gl::RenderTarget& first, const gl::RenderTarget& second) {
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

Fields::Fields() {
    // Names a GPU debugger (and the benchmarks) show for the targets, given
    // to each texture and framebuffer whenever it is made.
    raw_.SetLabel("vyr mask field (raw)");
    blur_.SetLabel("vyr mask field (blur)");
    slopes_.SetLabel("vyr field slopes");
    maskSlopes_.SetLabel("vyr field slopes (mask)");
    inertiaTarget_.SetLabel("vyr inertia field");
    physGrad_.SetLabel("vyr physics gradients");
    for (int k = 0; k < 2; ++k) {
        field_.t[k].SetLabel("vyr mask field");
        motionPair_.t[k].SetLabel("vyr motion field");
        phys_[k].SetLabel("vyr body physics");
        spring_[k].SetLabel("vyr spring");
    }
}
Fields::~Fields() = default;

void Fields::ReleaseFramebuffers() {
    for (GLuint* fbo : {&maskMotion_[0], &maskMotion_[1], &physBoth_[0], &physBoth_[1], &slopesBoth_}) {
        if (*fbo) glDeleteFramebuffers(1, fbo);
        *fbo = 0;
    }
}

bool Fields::Prepare(int height, GLuint hostFbo, bool* madeAnew) {
    const int w = kFieldWidth, h = height;
    *madeAnew = false;
    if (width_ == w && height_ == h && raw_.Exists() && blur_.Exists()) return true;

    if (!Recreate(raw_, w, h) || !Recreate(blur_, w, h) || !Recreate(field_.t[0], w, h) ||
        // A texel wider than the field on every side (field_slopes.glsl);
        // full float, as the field's differences are.
        !slopes_.Ensure(w + 2, h + 2, GL_RGBA32F) || !maskSlopes_.Ensure(w + 2, h + 2, GL_RG32F) ||
        !Recreate(field_.t[1], w, h)) {
        // Forget the old size too: some targets may already have the new one,
        // and a return to the old aspect must not take them as ready.
        width_ = height_ = 0;
        return false;
    }
    width_ = w;
    height_ = h;
    fieldWarm_.Restart();

    bool ok = true;
    ReleaseFramebuffers();
    if (motion_) {
        ok = Recreate(motionPair_.t[0], w, h) && Recreate(motionPair_.t[1], w, h);
        if (ok) {
            motionPair_.t[0].ClearToTransparent();
            motionPair_.t[1].ClearToTransparent();
            motionWarm_.Restart();
            // Two targets of one size and format: always complete but where
            // the driver is out of memory.
            for (int k = 0; ok && k < 2; ++k) {
                maskMotion_[k] = PairFramebuffer(raw_, motionPair_.t[k]);
                gl::Label(GL_FRAMEBUFFER, maskMotion_[k], "vyr mask and motion field");
                ok = maskMotion_[k] != 0;
            }
        }
    }
    slopesBoth_ = PairFramebuffer(slopes_, maskSlopes_);
    gl::Label(GL_FRAMEBUFFER, slopesBoth_, "vyr field slopes");
    if (ok) {
        // Full float: the gradients reach hundreds per uv and their products
        // are summed over the flow window.
        ok = physGrad_.Ensure(w, h, GL_RGBA32F);
    }
    for (int k = 0; ok && k < 2; ++k) {
        ok = Recreate(phys_[k], w, h) && Recreate(spring_[k], w, h);
        if (ok && k == 0 && inertia_) ok = Recreate(inertiaTarget_, w, h);
        if (ok) {
            phys_[k].ClearToTransparent();
            spring_[k].ClearToTransparent();
            physBoth_[k] = PairFramebuffer(spring_[k], phys_[k]);
            gl::Label(GL_FRAMEBUFFER, physBoth_[k], "vyr body physics and spring");
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    if (!ok) {
        // Keep the stored size from forcing a retry of the mask targets only:
        // the next frame recreates everything.
        width_ = height_ = 0;
        return false;
    }
    physicsWarm_.Restart();
    *madeAnew = true;
    return true;
}

Fields::Output Fields::Out() const {
    Output o;
    o.mask = field_.Newest().Texture();
    o.motion = motion_ ? motionPair_.Newest().Texture() : 0;
    o.slopes = slopes_.Texture();
    o.maskSlopes = maskSlopes_.Texture();
    o.phys = phys_[physIndex_].Texture();
    o.spring = spring_[physIndex_].Texture();
    o.inertia = inertiaTarget_.Texture();
    o.width = width_;
    o.height = height_;
    if (width_ > 0 && height_ > 0) {
        o.texel[0] = 1.0f / float(width_);
        o.texel[1] = 1.0f / float(height_);
    }
    return o;
}

void Fields::Forget() {
    // Kept at the size the show will use, and cleared as new ones are (the
    // fresh warm-ups below ignore what they held).
    for (gl::RenderTarget* t : {&raw_, &blur_, &slopes_, &maskSlopes_, &inertiaTarget_, &field_.t[0], &field_.t[1],
                                &motionPair_.t[0], &motionPair_.t[1], &phys_[0], &phys_[1], &spring_[0],
                                &spring_[1], &physGrad_})
        if (t->Exists()) t->ClearToTransparent();
    fieldWarm_ = motionWarm_ = physicsWarm_ = WarmUp();
    physIndex_ = 0;
}

void Fields::Release() {
    raw_.Release();
    blur_.Release();
    slopes_.Release();
    maskSlopes_.Release();
    inertiaTarget_.Release();
    field_.Release();
    motionPair_.Release();
    ReleaseFramebuffers();
    physGrad_.Release();
    for (int k = 0; k < 2; ++k) {
        phys_[k].Release();
        spring_[k].Release();
    }
    width_ = height_ = 0;
    fieldWarm_ = motionWarm_ = physicsWarm_ = WarmUp();
    physIndex_ = 0;
}

}  // namespace vyr
