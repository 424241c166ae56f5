// Debris: up to kDebrisPieces (96) pieces of the finished picture that break
// away from moving limbs, fly, fall or rise by a material's rules, collide
// with the body, the floor and the frame sides, and fade. Simulated and drawn
// on the GPU: each piece's state lives in one texel of four kDebrisPieces x 1
// float targets.
#pragma once

#include <cstdint>
#include <string>

#include "fx/SharedConstants.h"
#include "fx/debris/Materials.h"
#include "fx/pipeline/Pipeline.h"
#include "fx/pipeline/ScratchPool.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"

namespace vyr {

class HostGlState;

// What one debris step needs from the frame.
struct DebrisFrame {
    GLuint hostFbo = 0;
    GLint hostViewport[4] = {0, 0, 0, 0};
    GLuint maskField = 0;    // this frame's mask field
    GLuint physField = 0;    // this frame's body physics field
    GLuint motionField = 0;  // 0 when the effect has no motion field
    float dt = 1.0f / 60.0f;
    float amount = 0.0f;    // "Debris"
    float inertia = 1.0f;   // "Inertia"
    float collide = 1.0f;   // "Collide"
    float ground = 1.0f;    // "Ground"
    int material = 0;       // "Material" index, rounded
    int defaultMaterial = 0;
    // When given, the host's blending is handed back just for the final draw
    // into its framebuffer; the simulation and atlas passes run without it.
    HostGlState* hostState = nullptr;
};

class Debris {
public:
    Debris();
    static constexpr int kPieces = kDebrisPieces;
    // The tile lists stack this many bands of tile rows, a band per channel
    // of kPieces / kTileBands pieces each (debris_tiles.glsl).
    static constexpr int kTileBands = 4;
    static constexpr int kStages = 4;
    // Tiles of 32 x 32 texels (fx/SharedConstants.h).
    static constexpr int kAtlasWidth = kDebrisAtlasColumns * 32, kAtlasHeight = kDebrisAtlasRows * 32;

    // Starts building every debris program without waiting for any (the
    // plugin does this at instantiation); PollPrograms advances them without
    // blocking and says where they stand. A failure keeps debris off until
    // Clean.
    enum class ProgramState { kBuilding, kReady, kFailed };
    void StartPrograms();
    ProgramState PollPrograms();

    // The render program's fragment text for one piece shape (0 to 8), or
    // for all nine with -1 (the one a test can ask for).
    static std::string RenderText(int shape);

    // With the programs ready (the frame plan asks): gets the shared capture
    // target and the ten state and atlas targets for render size w x h.
    // False: no debris this frame.
    bool Prepare(int w, int h);

    // The target the main pass draws into in a debris frame.
    const gl::RenderTarget* Capture() const { return captureSlot_.Target(); }

    // Advances the pieces, captures newborn pieces' pictures and draws effect
    // and pieces into the host framebuffer with the host viewport.
    void Step(const DebrisFrame& frame, const gl::ScreenQuad& quad);

    // Frees every GL object; pieces start dead on the next context.
    void Clean();
    // Frees the targets (pieces start dead when they are made again); what
    // the steps carry (the clock, the counter) goes on. Programs stay.
    void ReleaseTargets();
    // The same, and what the steps carry forgotten: the next debris frame
    // starts as an instance's first one does.
    void Forget();

    // For tests and diagnostics.
    GLuint StateTexture(int copy, int stage) const { return state_[copy & 1][stage & 3].Texture(); }
    GLuint AtlasTexture(int copy) const { return atlas_[copy & 1].Texture(); }
    int CurrentCopy() const { return carry_.cur; }
    GLuint CaptureTexture() const { return Capture() ? Capture()->Texture() : 0; }
    int CaptureWidth() const { return captureWidth_; }
    int CaptureHeight() const { return captureHeight_; }
    bool ProgramsFailed() const { return programsFailed_; }
    bool TargetsReady() const;
    float Clock() const { return carry_.ptime; }
    uint32_t FrameCounter() const { return carry_.counter; }
    // Uniform-location lookups made so far; steady-state steps make none.
    unsigned UniformLookups() const {
        unsigned render = genericRenderProgram_.LookupCount();
        for (const gl::Shader& p : renderPrograms_) render += p.LookupCount();
        return simProgram_.LookupCount() + render + atlasProgram_.LookupCount() +
               tilesProgram_.LookupCount();
    }
    // Whether the last step's render pass tested only the pieces of each tile.
    bool TilesUsed() const { return tilesUsed_; }

    // The pipelines an instance of these switches draws, for the rehearsal
    // to draw once each (DebrisPipelines.cpp).
    std::vector<const Pipeline*> PreparedPipelines() const;

    // Test seams: make creation of the n-th debris target of the next set fail
    // (-1: never), or build the programs from a broken text, to exercise the
    // failure paths that a healthy driver never takes.
    void FailTargetCreationForTesting(int n) { failTargetAt_ = n; }
    void BreakProgramsForTesting(bool broken) { breakPrograms_ = broken; }
    // Test seam: render every pixel against every piece, as without tiles.
    void DisableTilesForTesting(bool off) { tilesDisabled_ = off; }
    // Test seam: draw with the one render program that holds all nine shapes
    // instead of the one made for the material's shape.
    void UseGenericRenderForTesting(bool generic) { useGenericRender_ = generic; }

private:
    bool CreateTargets();
    bool MakeStateFramebuffer(int copy);
    void ReleaseStateTargets();
    // The tile mask for a w x h output; false when it cannot be had (the
    // render pass then tests every piece at every pixel).
    bool PrepareTiles(int w, int h);
    void RunTilesPass(const DebrisFrame& frame, const DebrisMaterial& m, float aspect, const gl::ScreenQuad& quad);

    // The render pass has one program per piece shape (mShape 0..8): a
    // software rasterizer runs the code of every shape a program holds,
    // whichever it draws. The generic one holds all nine (for tests).
    static constexpr int kShapes = 9;
    gl::Shader simProgram_, atlasProgram_;
    gl::Shader renderPrograms_[kShapes];
    gl::Shader genericRenderProgram_;
    // The effect's picture passed through, on the tiles where no piece reaches.
    gl::Shader copyProgram_;
    bool useGenericRender_ = false;
    gl::Shader& RenderProgramFor(int shape);
    // Its pipelines, declared once (DebrisPipelines.cpp): index kShapes is
    // the generic render program's.
    void DeclarePipelines();
    const Pipeline& RenderPipelineFor(int shape, bool tiles);
    Pipeline sim_, atlasPipeline_, tilesPipeline_, copyPipeline_;
    Pipeline render_[kShapes + 1], renderNoTiles_[kShapes + 1];
    bool ProgramsReady() const;
    bool programsStarted_ = false;
    bool programsFailed_ = false;

    ScratchSlot captureSlot_;
    int captureWidth_ = 0, captureHeight_ = 0;

    // [copy][stage]; copy carry_.cur holds the latest state and atlas. A
    // framebuffer per copy has its four state targets attached, so that one
    // draw of the simulation writes them all.
    gl::RenderTarget state_[2][kStages];
    GLuint stateFbo_[2] = {0, 0};
    gl::RenderTarget atlas_[2];

    // What one step hands to the next.
    struct Carry {
        int cur = 0;
        float ptime = 0.0f;    // debris clock, wrapped at 4096 s
        uint32_t counter = 0;  // debris steps taken; wraps harmlessly
    };
    Carry carry_;

    // Which pieces can reach each tile of the output (TileGrid.h): an
    // accelerator outside the state set, so its absence only costs time.
    gl::Shader tilesProgram_;
    gl::RenderTarget tiles_;
    int tilesForWidth_ = 0, tilesForHeight_ = 0;
    bool tilesUsed_ = false;
    bool tilesDisabled_ = false;

    int failTargetAt_ = -1;
    bool breakPrograms_ = false;
};

}  // namespace vyr
