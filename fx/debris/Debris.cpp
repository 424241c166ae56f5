#include "fx/debris/Debris.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fx/PassAssembly.h"
#include "fx/pipeline/HostGlState.h"
#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/TileGrid.h"
#include "platform/gl/Label.h"
#include "platform/gl/ProgramVariant.h"
#include "vyr_glsl/debris_atlas.h"
#include "vyr_glsl/debris_copy.h"
#include "vyr_glsl/debris_render.h"
#include "vyr_glsl/debris_room.h"
#include "vyr_glsl/sampled_window.h"
#include "vyr_glsl/debris_sim.h"
#include "vyr_glsl/debris_tiles.h"
#include "vyr_glsl/pass_vertex.h"
#include "vyr_glsl/tiles_vertex.h"

namespace vyr {

namespace {

// A fragment text that cannot compile, for the program-failure test seam.
const char* const kBrokenFragment =
    "#version 410 core\nout vec4 fragColor;\nvoid main()\n{\n\tfragColor = notDeclared;\n}\n";

// Sets every uniform of the simulation program. Names are
// literals: the location cache finds them without building strings.
void SetSimulationUniforms(gl::Shader& p, const DebrisFrame& f, const DebrisMaterial& m, float seed, float aspect,
                           bool motion) {
    p.Set("useMotion", motion ? 1.0f : 0.0f);
    p.Set("dt", f.dt);
    p.Set("amount", f.amount);
    p.Set("inertia", f.inertia);
    p.Set("seed", seed);
    p.Set("aspect", aspect);
    p.Set("mG", m.mG);
    p.Set("mTau", m.mTau);
    p.Set("mInherit", m.mInherit);
    p.Set("mPop", m.mPop);
    p.Set("mSpin", m.mSpin);
    p.Set("mLife", m.mLife);
    p.Set("mSizeMin", m.mSizeMin);
    p.Set("mSizeMax", m.mSizeMax);
    p.Set("mSpawn", m.mSpawn);
    p.Set("mDrip", m.mDrip);
    p.Set("mTurb", m.mTurb);
    p.Set("mSizeBy", m.mSizeBy);
    p.Set("mRest", m.mRest);
    p.Set("mFric", m.mFric);
    p.Set("mCollide", f.collide * m.collide);
    p.Set("mFloor", f.ground);
}

void SetRenderUniforms(gl::Shader& p, const DebrisFrame& f, const DebrisMaterial& m, float ptime, float aspect) {
    p.Set("lastDt", f.dt);
    p.Set("aspect", aspect);
    p.Set("ptime", ptime);
    p.Set("mLife", m.mLife);
    p.Set("mStretch", m.mStretch);
    p.Set("mExpand", m.mExpand);
    p.Set("mTwinkle", m.mTwinkle);
    p.Set("mAdditive", m.mAdditive);
    p.Set("mQuant", m.mQuant);
    p.Set("mFlutA", m.mFlutA);
    p.Set("mFlutW", m.mFlutW);
    p.Set("mShape", int(m.mShape));
}

}  // namespace

Debris::Debris() {
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < kStages; ++s) state_[copy][s].SetLabel("vyr debris state");
        atlas_[copy].SetLabel("vyr debris atlas");
    }
    tiles_.SetLabel("vyr debris tiles");
    DeclarePipelines();
}

bool Debris::TargetsReady() const {
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < kStages; ++s)
            if (!state_[copy][s].Exists()) return false;
        if (!atlas_[copy].Exists() || !stateFbo_[copy]) return false;
    }
    return true;
}


bool Debris::ProgramsReady() const {
    for (const gl::Shader& p : renderPrograms_)
        if (!p.IsReady()) return false;
    return simProgram_.IsReady() && atlasProgram_.IsReady() && copyProgram_.IsReady();
}

gl::Shader& Debris::RenderProgramFor(int shape) {
    // Every material's shape is one of the nine; anything else (only a test
    // can ask) draws with the program that holds them all.
    if (useGenericRender_ || shape < 0 || shape >= kShapes) {
        if (!genericRenderProgram_.IsReady()) genericRenderProgram_.Compile(kGlsl_tiles_vertex, RenderText(-1));
        if (genericRenderProgram_.IsReady()) return genericRenderProgram_;
    }
    return renderPrograms_[std::clamp(shape, 0, kShapes - 1)];
}

std::string Debris::RenderText(int shape) {
    const std::string text = BuildPassText(kGlsl_debris_render, {kGlsl_debris_room, kGlsl_sampled_window});
    return shape < 0 ? text : gl::WithDefines(text, {{"DEBRIS_SHAPE", std::to_string(shape)}});
}

void Debris::StartPrograms() {
    if (programsStarted_) return;
    programsStarted_ = true;
    static const char* const kShapeLabels[kShapes] = {
        "vyr debris render (fragment)", "vyr debris render (polygon)", "vyr debris render (leaf)",
        "vyr debris render (drop)",     "vyr debris render (cloud)",   "vyr debris render (light)",
        "vyr debris render (spark)",    "vyr debris render (grain)",   "vyr debris render (digital)"};
    simProgram_.SetLabel("vyr debris simulation");
    simProgram_.Start(kGlsl_pass_vertex,
                      breakPrograms_ ? kBrokenFragment : BuildPassText(kGlsl_debris_sim, {kGlsl_debris_room, kGlsl_sampled_window}));
    for (int shape = 0; shape < kShapes; ++shape) {
        renderPrograms_[shape].SetLabel(kShapeLabels[shape]);
        renderPrograms_[shape].Start(kGlsl_tiles_vertex, RenderText(shape));
    }
    atlasProgram_.SetLabel("vyr debris atlas");
    atlasProgram_.Start(kGlsl_pass_vertex, BuildPassText(kGlsl_debris_atlas, {kGlsl_sampled_window}));
    copyProgram_.SetLabel("vyr debris copy");
    copyProgram_.Start(kGlsl_tiles_vertex, BuildPassText(kGlsl_debris_copy, {kGlsl_sampled_window}));
    // The tile lists only save time: without their program every pixel
    // tests every piece.
    tilesProgram_.SetLabel("vyr debris tiles");
    tilesProgram_.Start(kGlsl_pass_vertex, BuildPassText(kGlsl_debris_tiles, {kGlsl_debris_room}));
}

Debris::ProgramState Debris::PollPrograms() {
    bool failed = false;
    auto poll = [&](gl::Shader& p) {
        if (p.IsBuilding()) p.Poll();
        if (p.Failed()) failed = true;
    };
    poll(simProgram_);
    for (gl::Shader& p : renderPrograms_) poll(p);
    poll(atlasProgram_);
    poll(copyProgram_);
    // Still building, it only means untiled frames a while longer.
    if (tilesProgram_.IsBuilding()) tilesProgram_.Poll();
    if (failed && !programsFailed_) {
        // Nothing half-built is kept: debris stays off until Clean.
        simProgram_.FreeGLResources();
        for (gl::Shader& p : renderPrograms_) p.FreeGLResources();
        atlasProgram_.FreeGLResources();
        copyProgram_.FreeGLResources();
        tilesProgram_.FreeGLResources();
        programsFailed_ = true;
    }
    if (programsFailed_) return ProgramState::kFailed;
    return ProgramsReady() ? ProgramState::kReady : ProgramState::kBuilding;
}

// A set that failed part-way keeps the targets it made (a failure only costs
// this frame); the next attempt makes just the missing ones. Debris is never
// active on an incomplete set, because Prepare checks all ten every frame, and
// the set is cleared only once it is complete, so pieces always start dead
// and the atlas transparent, whichever attempt finished the set.
bool Debris::CreateTargets() {
    int n = 0;
    auto make = [&](gl::RenderTarget& t, int w, int h, GLenum format) {
        const int index = n++;
        if (t.Exists()) return true;
        if (index == failTargetAt_) {
            failTargetAt_ = -1;
            return false;
        }
        return t.Create(w, h, format);
    };
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < kStages; ++s)
            if (!make(state_[copy][s], kPieces, 1, GL_RGBA32F)) return false;
        if (!make(atlas_[copy], kAtlasWidth, kAtlasHeight, GL_RGBA8)) return false;
    }
    for (int copy = 0; copy < 2; ++copy)
        if (!stateFbo_[copy] && !MakeStateFramebuffer(copy)) return false;

    GLint prevFbo = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto clear = [&](const gl::RenderTarget& t) {
        glViewport(0, 0, t.Width(), t.Height());
        t.ClearToTransparent();
    };
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < kStages; ++s) clear(state_[copy][s]);
        clear(atlas_[copy]);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    return true;
}

bool Debris::MakeStateFramebuffer(int copy) {
    // Four targets of one size and format: complete but where the driver is
    // out of memory.
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLenum buffers[kStages];
    for (int s = 0; s < kStages; ++s) {
        buffers[s] = GLenum(GL_COLOR_ATTACHMENT0 + s);
        glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[s], GL_TEXTURE_2D, state_[copy][s].Texture(), 0);
    }
    glDrawBuffers(kStages, buffers);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    if (!complete) {
        glDeleteFramebuffers(1, &fbo);
        return false;
    }
    gl::Label(GL_FRAMEBUFFER, fbo, "vyr debris state");
    stateFbo_[copy] = fbo;
    return true;
}

void Debris::ReleaseStateTargets() {
    for (GLuint& fbo : stateFbo_) {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < kStages; ++s) state_[copy][s].Release();
        atlas_[copy].Release();
    }
}

bool Debris::Prepare(int w, int h) {
    if (w <= 0 || h <= 0 || programsFailed_ || !ProgramsReady()) return false;
    if (!AcquireScratchTarget(captureSlot_, w, h)) return false;
    const bool ready = TargetsReady();
    if (ready && w == captureWidth_ && h == captureHeight_) return true;
    // The state does not depend on the frame size (positions are in uv), so a
    // new size only needs the capture target acquired above.
    if (!ready && !CreateTargets()) return false;
    captureWidth_ = w;
    captureHeight_ = h;
    return true;
}

bool Debris::PrepareTiles(int w, int h) {
    if (tilesDisabled_ || w <= 0 || h <= 0 || !tilesProgram_.IsReady()) return false;
    if (tiles_.Exists() && w == tilesForWidth_ && h == tilesForHeight_) return true;
    tilesForWidth_ = tilesForHeight_ = 0;
    // A band of rows per channel (debris_tiles.glsl).
    // Its size follows the host's: never a power of two (Extent), read by
    // index within the grid the draws are given.
    if (!tiles_.Ensure(TileCount(w), TileCount(h) * kTileBands, GL_RGBA32F, false, gl::Extent::kNeverPowerOfTwo))
        return false;
    tilesForWidth_ = w;
    tilesForHeight_ = h;
    return true;
}

void Debris::RunTilesPass(const DebrisFrame& frame, const DebrisMaterial& m, float aspect,
                          const gl::ScreenQuad& quad) {
    const PassContext ctx{quad, frame.hostFbo, frame.hostState};
    PassScope pass(tiles_.Fbo(), tiles_.Width(), tiles_.Height(), tilesPipeline_, ctx);
    pass.Texture(2, "s0Tex", state_[carry_.cur][0].Texture());
    pass.Texture(3, "s1Tex", state_[carry_.cur][1].Texture());
    pass.Texture(4, "s2Tex", state_[carry_.cur][2].Texture());
    pass.Texture(5, "s3Tex", state_[carry_.cur][3].Texture());
    tilesProgram_.Set("lastDt", frame.dt);
    tilesProgram_.Set("aspect", aspect);
    tilesProgram_.Set("mStretch", m.mStretch);
    tilesProgram_.Set("mExpand", m.mExpand);
    tilesProgram_.Set("mFlutA", m.mFlutA);
    tilesProgram_.Set("mFlutW", m.mFlutW);
    tilesProgram_.Set("mLife", m.mLife);
    tilesProgram_.Set("mQuant", m.mQuant);
    tilesProgram_.Set("mShape", int(m.mShape));
    tilesProgram_.Set("tileUV", float(kTileSize) / float(tilesForWidth_), float(kTileSize) / float(tilesForHeight_));
    tilesProgram_.Set("tilePixels", float(kTileSize));
    tilesProgram_.Set("tileRows", TileCount(tilesForHeight_));
    pass.Draw();
}

void Debris::Step(const DebrisFrame& frame, const gl::ScreenQuad& quad) {
    const gl::RenderTarget* capture = Capture();
    if (!capture || !capture->Exists() || !ProgramsReady() || !TargetsReady()) return;

    const float aspect = captureHeight_ > 0 ? float(captureWidth_) / float(captureHeight_) : 1.7778f;
    ++carry_.counter;
    carry_.ptime = std::fmod(carry_.ptime + frame.dt, 4096.0f);
    const float seed = float(carry_.counter % 9973u) * 0.61803f + 1.0f;
    const DebrisMaterial& m = kDebrisMaterials[DebrisMaterialRow(frame.material, frame.defaultMaterial)];
    const bool motion = frame.motionField != 0;
    const int next = carry_.cur ^ 1;
    // Every read of the capture goes through its window (it may be allocated
    // larger than the picture: RenderTarget::Window).
    float window[4];
    capture->Window(window);
    auto setWindow = [&window](gl::Shader& program) {
        program.Set("fxWindow", window[0], window[1], window[2], window[3]);
    };

    const PassContext ctx{quad, frame.hostFbo, frame.hostState};
    // The new state, all four quarters in one draw.
    {
        PassScope pass(stateFbo_[next], kPieces, 1, sim_, ctx);
        pass.Texture(0, "fxTex", capture->Texture());
        pass.Texture(1, "s0Tex", state_[carry_.cur][0].Texture());
        pass.Texture(2, "s1Tex", state_[carry_.cur][1].Texture());
        pass.Texture(3, "s2Tex", state_[carry_.cur][2].Texture());
        pass.Texture(7, "s3Tex", state_[carry_.cur][3].Texture());
        pass.Texture(4, "physTex", frame.physField);
        pass.Texture(5, "fieldTex", frame.maskField);
        pass.Texture(6, "motionTex", motion ? frame.motionField : frame.maskField);
        SetSimulationUniforms(simProgram_, frame, m, seed, aspect, motion);
        setWindow(simProgram_);
        pass.Draw();
    }

    // Newborn pieces take their square of this frame's picture.
    {
        const gl::RenderTarget& target = atlas_[next];
        PassScope pass(target.Fbo(), target.Width(), target.Height(), atlasPipeline_, ctx);
        pass.Texture(0, "fxTex", capture->Texture());
        pass.Texture(1, "prevAtlas", atlas_[carry_.cur].Texture());
        pass.Texture(2, "s0Tex", state_[next][0].Texture());
        pass.Texture(3, "s2Tex", state_[next][2].Texture());
        atlasProgram_.Set("aspect", aspect);
        setWindow(atlasProgram_);
        pass.Draw();
    }

    carry_.cur = next;

    const GLint* vp = frame.hostViewport;
    tilesUsed_ = PrepareTiles(vp[2], vp[3]);
    if (tilesUsed_) RunTilesPass(frame, m, aspect, quad);

    // Effect and pieces into the host's framebuffer; blending is the host's
    // (the pipelines' draw mode).
    {
        PassScope pass(frame.hostFbo, vp[2], vp[3], RenderPipelineFor(m.mShape, tilesUsed_), ctx);
        gl::Shader& renderProgram = pass.Program();
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        pass.Texture(0, "fxTex", capture->Texture());
        pass.Texture(1, "atlasTex", atlas_[carry_.cur].Texture());
        pass.Texture(2, "s0Tex", state_[carry_.cur][0].Texture());
        pass.Texture(3, "s1Tex", state_[carry_.cur][1].Texture());
        pass.Texture(4, "s2Tex", state_[carry_.cur][2].Texture());
        pass.Texture(5, "s3Tex", state_[carry_.cur][3].Texture());
        if (tilesUsed_) {
            pass.Texture(6, "tileTex", tiles_.Texture());
            renderProgram.SetSampler("fxTileMap", 6);
            renderProgram.Set("tileUV", float(kTileSize) / float(vp[2]), float(kTileSize) / float(vp[3]));
        }
        renderProgram.Set("useTiles", tilesUsed_ ? 1.0f : 0.0f);
        SetRenderUniforms(renderProgram, frame, m, carry_.ptime, aspect);
        setWindow(renderProgram);
        // Both paths draw the same grid of tiles, so a pixel's interpolated uv
        // does not depend on whether tiles are in use.
        if (!tilesUsed_) {
            DrawTileGrid(renderProgram, quad, vp[2], vp[3], -1.0f, kTileBands);
            return;
        }
        // The render program only where a tile lists a piece; elsewhere the
        // effect's picture goes through unchanged, as the render program would
        // leave it (a software rasterizer pays for every pixel a program
        // covers, and the loops over pieces cost even a pixel that has none).
        DrawTileGrid(renderProgram, quad, vp[2], vp[3], 1.0f, kTileBands);
        ApplyPipeline(copyPipeline_, frame.hostState);
        copyProgram_.SetSampler("fxTex", 0);
        setWindow(copyProgram_);
        copyProgram_.SetSampler("fxTileMap", 6);
        DrawTileGrid(copyProgram_, quad, vp[2], vp[3], 0.0f, kTileBands);
    }
}

void Debris::Clean() {
    simProgram_.FreeGLResources();
    for (gl::Shader& p : renderPrograms_) p.FreeGLResources();
    genericRenderProgram_.FreeGLResources();
    atlasProgram_.FreeGLResources();
    copyProgram_.FreeGLResources();
    tilesProgram_.FreeGLResources();
    programsStarted_ = false;
    programsFailed_ = false;
    ReleaseTargets();
}

void Debris::ReleaseTargets() {
    tiles_.Release();
    tilesForWidth_ = tilesForHeight_ = 0;
    tilesUsed_ = false;
    ReleaseScratchTarget(captureSlot_);
    ReleaseStateTargets();
    captureWidth_ = captureHeight_ = 0;
}

void Debris::Forget() {
    ReleaseTargets();
    carry_ = Carry();
}

}  // namespace vyr
