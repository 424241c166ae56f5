/*
 * Draws a given pipeline once, with substitute textures and framebuffers of the formats it
 * declares in place of a real frame's. Draw asks Target for somewhere to draw and Texture for each
 * input that isn't the host's; both search what was made earlier before making more, so pipelines
 * with equal needs share objects. The entry lists hold bare GL names, while made_ owns the render
 * targets behind them until Release.
 */
#include "fx/pipeline/StandIns.h"

#include "platform/gl/TextureBinding.h"

namespace vyr {

GLuint StandIns::Texture(const TextureKind& kind) {
    for (const TextureEntry& e : textures_)
        if (e.format == kind.format && e.powerOfTwoSides == kind.powerOfTwoSides) return e.texture;
    auto t = std::make_unique<gl::RenderTarget>();
    t->SetLabel("vyr stand-in");
    // Bit 0 stands for the width and bit 1 for the height: a value of 1 gives 4 x kSide, 3 gives 4
    // x 4.
    const int w = (kind.powerOfTwoSides & 1) ? 4 : kSide, h = (kind.powerOfTwoSides & 2) ? 4 : kSide;
    if (!t->Create(w, h, kind.format)) {
        t->Release();
        return 0;
    }
    t->ClearToTransparent();
    textures_.push_back({kind.format, kind.powerOfTwoSides, t->Texture()});
    made_.push_back(std::move(t));
    return textures_.back().texture;
}

GLuint StandIns::Target(const std::vector<GLenum>& colour, bool depth) {
    for (const TargetEntry& e : targets_)
        if (e.colour == colour && e.depth == depth) return e.fbo;
    if (colour.empty()) return 0;
    TargetEntry entry{colour, depth, 0, 0};
    std::vector<GLuint> textures;
    for (size_t i = 0; i < colour.size(); ++i) {
        auto t = std::make_unique<gl::RenderTarget>();
        t->SetLabel("vyr stand-in target");
        // The depth buffer beside the first colour (the plugin's targets
        // with depth have one colour buffer).
        if (!t->Create(kSide, kSide, colour[i], depth && i == 0)) return 0;  // (a failed creation holds nothing)
        // A single colour draws through its render target's own framebuffer, so ownFbo stays 0 and
        // Release leaves that name to made_.
        if (i == 0) entry.fbo = t->Fbo();
        textures.push_back(t->Texture());
        made_.push_back(std::move(t));
    }
    if (colour.size() > 1) {
        if (depth) return 0;
        glGenFramebuffers(1, &entry.ownFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, entry.ownFbo);
        std::vector<GLenum> buffers;
        for (size_t i = 0; i < textures.size(); ++i) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, textures[i], 0);
            buffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
        }
        glDrawBuffers(GLsizei(buffers.size()), buffers.data());
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            glDeleteFramebuffers(1, &entry.ownFbo);
            return 0;
        }
        entry.fbo = entry.ownFbo;
    }
    targets_.push_back(entry);
    return entry.fbo;
}

bool StandIns::Draw(const PassContext& pass, const Pipeline& p, GLuint hostInput, GLuint hostFbo) {
    if (!p.program || p.program->GetGLID() == 0) return false;
    const GLuint fbo = p.target == PipelineTarget::kOwn ? Target(p.colour, p.depth) : hostFbo;
    if (p.target == PipelineTarget::kOwn && fbo == 0) return false;
    unsigned units = 0;
    // Resolves every texture before any state is set, so the second loop's lookups find existing
    // entries and create nothing between binding and drawing. Units 0 and 2, for example, leave
    // the mask at 5, which is what gets unbound after the draw.
    for (const Binding& b : p.bindings) {
        const GLuint texture = b.kind.hostInput ? hostInput : b.kind.format ? Texture(b.kind) : 0;
        if (texture == 0 && b.kind.format != 0) return false;
        units |= 1u << b.unit;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kSide, kSide);
    ApplyPipeline(p, pass.state);
    for (const Binding& b : p.bindings) {
        gl::BindTexture(b.unit, b.kind.hostInput ? hostInput : b.kind.format ? Texture(b.kind) : 0);
        p.program->SetSampler(b.sampler, int(b.unit));
    }
    gl::ActivateUnit(0);
    if (p.vertex == VertexInput::kCells)
        pass.quad.DrawCells(1);
    else if (p.vertex == VertexInput::kNearQuad)
        pass.quad.DrawNear();
    else
        pass.quad.Draw();
    gl::UnbindTextures(units);
    glUseProgram(0);
    if (pass.state) pass.state->Use(DrawMode::kOwn);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.hostFbo);
    return true;
}

void StandIns::Release() {
    // Only framebuffers joining several colours are deleted here. The lists are emptied too, so a
    // later Draw makes new objects instead of finding deleted names.
    for (TargetEntry& e : targets_)
        if (e.ownFbo) glDeleteFramebuffers(1, &e.ownFbo);
    targets_.clear();
    textures_.clear();
    for (auto& t : made_) t->Release();
    made_.clear();
}

}  // namespace vyr
