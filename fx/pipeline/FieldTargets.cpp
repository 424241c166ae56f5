// The field-size targets: created on the first frame and whenever the
// viewport's aspect changes the field height, which restarts every temporal
// field (mask smoothing, motion trail, body physics).
#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

namespace {

bool Recreate(vyr::gl::RenderTarget& t, int w, int h) {
    t.Release();
    return t.Create(w, h, GL_RGBA16F);
}

// Clears without touching the clear colour the host may rely on.
void ClearToZero(const vyr::gl::RenderTarget& t) {
    static const GLfloat zero[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, t.Fbo());
    glClearBufferfv(GL_COLOR, 0, zero);
}

}  // namespace

bool FXBase::PrepareFieldTargets(int fieldHeight, GLuint hostFbo) {
    const int w = vyr::kFieldWidth, h = fieldHeight;
    if (fieldWidth_ == w && fieldHeight_ == h && fieldRaw_.Exists() && fieldBlur_.Exists()) return true;

    if (!Recreate(fieldRaw_, w, h) || !Recreate(fieldBlur_, w, h)) return false;
    if (!Recreate(fieldPair_.t[0], w, h) || !Recreate(fieldPair_.t[1], w, h)) return false;
    fieldWidth_ = w;
    fieldHeight_ = h;
    fieldWarm_.Restart();

    bool ok = true;
    if (motionParams) {
        ok = Recreate(motionPair_.t[0], w, h) && Recreate(motionPair_.t[1], w, h);
        if (ok) {
            ClearToZero(motionPair_.t[0]);
            ClearToZero(motionPair_.t[1]);
            motionWarm_.Restart();
        }
    }
    for (int k = 0; ok && k < 2; ++k) {
        ok = Recreate(phys_[k], w, h) && Recreate(spring_[k], w, h);
        if (ok && k == 0 && genericInertia) ok = Recreate(inertiaTarget_, w, h);
        if (ok) {
            ClearToZero(phys_[k]);
            ClearToZero(spring_[k]);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    if (!ok) {
        // Keep the stored size from forcing a retry of the mask targets only:
        // the next frame recreates everything.
        fieldWidth_ = fieldHeight_ = 0;
        return false;
    }
    physicsWarm_.Restart();
    lastPhysicsTime_ = -1.0;
    return true;
}
