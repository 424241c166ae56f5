// The effect framework every effect of the family derives from. An effect
// declares its own parameters, then calls SetupEffect with its fragment text;
// the framework adds the common parameters and builds the programs, and each
// frame runs its passes around the effect's own program.
//
// One frame, as the host drives it:
//
//   PlanFrame   (fx/FramePlanning.cpp) decides everything the frame
//               will do, once: programs polled, the host's GL state taken
//               over, sizes from the announced viewport, which features
//               serve and which sit out, the stage input, lean or full main
//               program, where the main pass draws and whether it skips
//               empty tiles, with the targets those choices need made.
//   (the shell sends the planned program its standard and parameter uniforms)
//   Render      carries the plan out, group by group: "stab" stabilisation
//               and motion history; "fields" mask, motion, body physics and
//               the big-output inertia pass; "hist", "pre", "state" memory
//               passes; "main" the effect's program; "blit" the upscale or
//               the copy to the host (where the main pass could not draw
//               into the host's own buffer); "debris". Then the host's state
//               back.
//
// The programs and the features they serve are one table
// (fx/pipeline/Programs.cpp); every draw runs under a pipeline declared once
// (fx/pipeline/Pipeline.h: program, targets, DrawMode, vertex input, the
// kinds of texture on its units), the framework's in one table
// (fx/pipeline/Pipelines.cpp), debris's its own. The passes are units
// (fx/pipeline/<Unit>.h: the fields, the stabilisation with the reveal's
// history, the stage copy, the kinds of host input, the tile map, the echo
// history, the state memory, the pre pass, the blits to the host; debris in
// fx/debris/) that own their targets and what they carry and take their
// pipelines and inputs as values; the host's timeline is the one value
// FXBase carries itself (fx/pipeline/TimelineCarry.h). The rehearsal at
// instantiation draws every pipeline once from its description
// (fx/Rehearsal.cpp).
#pragma once

#include <string>
#include <vector>

#include "diagnostics/PerfLog.h"
#include "fx/debris/Debris.h"
#include "fx/pipeline/EchoHistory.h"
#include "fx/pipeline/InputKinds.h"
#include "fx/pipeline/MemoryReads.h"
#include "fx/pipeline/PrePass.h"
#include "fx/pipeline/StateMemory.h"
#include "fx/pipeline/StageCopy.h"
#include "fx/pipeline/Stabilisation.h"
#include "fx/pipeline/Fields.h"
#include "fx/pipeline/TimelineCarry.h"
#include "fx/pipeline/FramePlan.h"
#include "fx/pipeline/HostGlState.h"
#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/Pipelines.h"
#include "fx/pipeline/Programs.h"
#include "fx/pipeline/ScratchPool.h"
#include "fx/pipeline/TileMap.h"
#include "platform/ffglqs/Effect.h"
#include "platform/gl/Sampler.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    bool Init() override;
    // Decides the frame (fx/FramePlanning.cpp) before the shell sends
    // the frame's program its uniforms.
    void PlanFrame(ProcessOpenGLStruct* frame) override;
    uint32_t Render(ProcessOpenGLStruct* frame) override;
    void Clean() override;
    // The program the plan chose: the lean one while every look it leaves
    // out is off, else the main one.
    vyr::gl::Shader& FrameProgram() override;

    // Points where an effect can add work to the frame; empty here.
    virtual void OnBeforeMainDraw() {}
    virtual void OnAfterMainDraw() {}
    virtual void OnFieldsReady() {}
    virtual void OnBrandUniforms(GLuint mainProgram) {}
    virtual void OnAfterBrandDraw() {}

    // Switches fixed by SetupEffect.
    int DefaultMaterial() const { return defaultMaterial; }
    bool MotionParams() const { return motionParams; }
    bool MotionReveal() const { return motionReveal; }
    bool GenericInertia() const { return genericInertia; }
    bool UsesPre() const { return usesPre; }
    bool UsesState() const { return usesState; }
    const std::string& PreSource() const { return preSource; }
    const std::string& StateSource() const { return stateSource; }

    // What the last frame produced, for tests and diagnostics.
    struct Inspection {
        GLuint maskField, motionField, physField, springField, inertiaField;
        GLuint fieldSlopes, fieldMaskSlopes;  // the field's size and a texel of margin all round
        GLuint stabField, revealField, lowRes;
        GLuint stageCopy;  // the RGBA8 copy of a host's input in another format (0: none held)
        int fieldWidth, fieldHeight, stabWidth, stabHeight, lowResWidth, lowResHeight;
        int renderWidth, renderHeight;
        double renderScale;
        bool bigOutput, stabRan, historyRan;
        bool lean, tiles;  // drawn with the lean program; empty tiles skipped
        bool rimSplit;  // Studio 3D split at its rim tube's reach
        bool borrowsHost;  // drawn straight into the host's colour buffer under the plugin's depth buffer
        vyr::MainDestination destination;
        bool revealSitsOut;  // the reveal was asked for and sat out (its program or targets not ready)
        float frameDt, beatClock, amin;
        // Memory passes.
        int echoWidth, echoHeight, echoWrite;
        GLuint echoTextures[4];
        double captureTimes[4];
        int stateWidth, stateHeight, preWidth, preHeight;
        GLuint stateTex, preTex;
        float stateDt;
    };
    Inspection Inspect();
    vyr::Debris& DebrisForTesting() { return debris_; }
    // Test seams: draw every tile with the effect's program; draw every
    // frame with the main program.
    void NeverSkipTilesForTesting(bool never) { neverSkipTiles_ = never; }
    void NeverLeanForTesting(bool never) { neverLean_ = never; }
    // Test seam: make both stabilisation targets in the frame that needs a
    // pair of a new size, as doing all the work does.
    void WholePairsForTesting(bool whole) { wholePairs_ = whole; }
    // Test seam: the field's two slopes written one pass each, as where the
    // driver will not take both targets on one framebuffer.
    void SlopesOneAtATimeForTesting(bool one) { slopesOneAtATime_ = one; }
    // Test seam: every frame with the big-output passes, as an output above
    // 4 megapixels has them, at whatever size the test draws.
    void BigOutputForTesting(bool big) { bigForTesting_ = big; }
    // Whether a program the instance may need is still being built by the
    // driver (its feature sits out meanwhile), and whether the instance
    // rehearsed its pipelines at instantiation.
    bool ProgramsBuilding() const { return programsBuilding_; }
    bool Rehearsed() const { return rehearsed_; }
    // Test seam: instances made from now on skip the rehearsal (-1: as the
    // environment says, FX_NO_REHEARSAL).
    static void RehearseForTesting(int on);

protected:
    // Called once, last in the effect's constructor. maskKind: 0 a person keyed
    // by alpha, 1 a person keyed by luma, 2 the full frame.
    void SetupEffect(const std::string& source, bool make3D, int defaultMaterial, int maskKind);

    // Memory passes an effect may switch on in its constructor, before
    // SetupEffect. Echo history: count (up to 4) past frames of the input,
    // captured every interval seconds at scale times the host viewport.
    void EnableHistory(int count, float interval = 0.1f, float scale = 0.5f);
    // State: the effect's fxState runs iterations times per frame into a
    // ping-pong pair at scale times the host viewport.
    void EnableState(float scale = 1.0f, int iterations = 1);
    // Pre: the effect's fxPre runs once per frame at scale times the render
    // size, or at exactly fixedWidth x fixedHeight (RGBA32F) when given.
    void EnablePre(float scale = 0.5f, int fixedWidth = 0, int fixedHeight = 0);

    // Reads a parameter's current value by exact name, or the fallback when the
    // effect has no parameter of that name.
    float ParamValue(const char* name, float fallback) const;

    // An effect calls this in its constructor to promise that its colour is
    // transparent black wherever, at the point it samples, the input is
    // transparent and the mask field's large blur (b) is 0. The framework
    // then works out, each frame, the tiles of the output where nothing can
    // be drawn and runs the effect's program only on the others (the tiles
    // it skips get exactly the transparent black the program would write).
    void SkipEmptyTiles() { skipEmptyTiles_ = true; }
    // For such an effect: the large blur at or below which, where the input
    // is transparent, it draws nothing this frame (its promise above is this
    // with 0). Read once per frame, from the current parameter values.
    virtual float EmptyFieldLevel() const { return 0.0f; }
    // The lean program: the main program built with FX_LEAN defined, which
    // leaves out the framework's looks that are off at the defaults (Studio
    // 3D, the motion reveal) and whatever the effect puts under
    // !defined( FX_LEAN ). Frames draw with it while those looks are off; an
    // effect names the parameters its own lean-only code depends on: the
    // lean program is used only while each is at most its threshold.
    void LeanWhileAtMost(const char* param, float threshold) { leanConditions_.push_back({param, threshold}); }

    int defaultMaterial = 0;
    bool motionParams = false;
    bool motionReveal = false;
    bool genericInertia = false;
    bool make3D = false;  // Studio 3D
    bool usesPre = false;
    bool usesState = false;
    bool usesBrand = false;
    std::string preSource;    // base text of the pre program, empty unless usesPre
    std::string stateSource;  // base text of the state program, empty unless usesState

    // Memory-pass settings.
    int echoCount = 0;
    float echoScale = 0.5f;
    float echoInterval = 0.1f;
    float stateScale = 1.0f;
    int stateIterations = 1;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;

private:
    // The frame as its passes see it: the plan, read only, and the values
    // they hand on to each other.
    struct Frame {
        const vyr::FramePlan& plan;
        GLuint stageInput = 0;  // the stabilised input, its copy, or the host's texture
        bool stabRan = false;   // the stabilisation ran
        vyr::Fields::Output fields;  // the newest fields, once the "fields" group drew them
    };

    // Planning (fx/FramePlanning.cpp): the plan for a frame with these
    // options, decided before the frame's program gets its uniforms.
    void Plan(ProcessOpenGLStruct* record, const vyr::FrameOptions& options);
    bool LeanFrame(const vyr::FramePlan& p) const;
    // The main pass may draw under depth marks (FramePlan::depthMarks).
    bool DepthMarksReady() const;
    // The stabilisation's targets for the plan's stage size (and the
    // reveal's, when it runs); false when they cannot be had this frame.
    bool PrepareStabilisationTargets(vyr::FramePlan& p);
    // The memory passes' targets (FramePlanning.cpp); true where the echo or
    // state targets were made anew.
    bool PrepareEchoTargets(const vyr::FramePlan& p);
    bool PrepareStateTargets(const vyr::FramePlan& p);
    void PreparePreTarget(const vyr::FramePlan& p);
    // The host's input texture's kind, and its size.
    static vyr::InputKind InputTexture(const FFGLTextureStruct& input, GLint size[2]);
    // Whether the frame can skip empty tiles as far as the effect, the looks
    // and the programs go, with the tile map's targets made (TileMap.h).
    bool TilesPossible(vyr::FramePlan& p);
    // Attaches the host's colour buffer to hostBorrow_ (FramePlan::borrowsHost).
    bool BorrowHostColour(const vyr::FramePlan& p);
    vyr::MainDestination ChooseDestination(vyr::FramePlan& p, bool tilesPossible);

    // Programs and features (the table of fx/pipeline/Programs.h, started
    // and polled in fx/ProgramStart.cpp).
    vyr::EffectNeeds Needs() const;
    void StartPrograms();
    bool WaitFramePrograms();  // false: instantiation fails
    bool PollPrograms();       // true once none is still building
    void FreePrograms();
    bool FeatureReady(vyr::Feature f) const { return featureReady_[int(f)]; }
    vyr::gl::Shader& Program(vyr::ProgramId id) { return programs_[int(id)]; }
    // What the effect's own programs are built with: no shortcuts for an
    // instance that does all the work.
    std::vector<vyr::gl::Define> MainProgramDefines() const override;

    // The rehearsal (fx/Rehearsal.cpp): every pipeline drawn once
    // from its description, so that a driver that compiles at the first draw
    // does so at instantiation, then one whole frame, then every trace of it
    // forgotten.
    void Rehearse();
    // One frame drawn for the instance's own purposes: planned with the
    // options, the frame's program given its uniforms, the frame clock left
    // as it is.
    void DrawOwnFrame(ProcessOpenGLStruct* record, const vyr::FrameOptions& options);
    // Every value a frame hands to the next, and the targets of features
    // that may never be switched on, as before the first frame.
    void ForgetFrames();
    // Every target, as before the first frame.
    void ReleaseTargets();
    void ReleaseMemoryTargets();

    // The units of the frame (fx/pipeline/<Unit>.h) and what FXBase hands
    // each of them (fx/FrameUnits.cpp).
    vyr::PassContext PassContextOf(const Frame& f) { return vyr::PassContext{Quad(), f.plan.hostFbo, &hostState_}; }
    // The framework's pipelines (Pipelines.h), declared once the programs
    // are started.
    const vyr::Pipeline& Pipe(vyr::PipelineId id) const { return pipelines_[size_t(id)]; }
    // The pipelines that read the host's texture (a binding of its kind).
    vyr::InputKinds::Readers HostInputReaders() const;
    GLenum PreFormat() const { return preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F; }
    void RestoreHostViewport(const Frame& f) const;
    // The host's bar phase as the effect programs' phase uniform has it.
    float BarPhase() const;
    // "fields": the mask and motion field, the slopes, the body physics and
    // the inertia low-pass, drawn by the fields unit (Fields.h).
    void RunFields(Frame& f);
    // What the pre and state programs read of the frame (FrameUnits.cpp).
    vyr::MemoryReads MemoryReadsOf(const Frame& f);
    // "main": the tile map where tiles are skipped, then the main pass
    // (MainPass.h) where the plan says.
    void RunMainPass(Frame& f);
    // Binds the memory passes' results for the main pass; returns the units bound.
    unsigned BindMemoryForMain(Frame& f, vyr::gl::Shader& main);
    // The upscale or the copy to the host ("blit", ToHost.h).
    void RunToHost(Frame& f);
    void RunDebris(Frame& f);

    // Programs, by what they are for (the shell owns the main program), and
    // the pipelines they draw under.
    vyr::gl::Shader programs_[vyr::kProgramCount];
    std::vector<vyr::Pipeline> pipelines_;
    bool featureReady_[vyr::kFeatureCount] = {};
    bool programsBuilding_ = false;
    bool rehearsed_ = false;

    // This frame's plan, the one copy of it (valid from one PlanFrame to the
    // next: Inspect reads the last one), and whether planning took over the
    // host's state (Render gives it back).
    vyr::FramePlan plan_;
    bool hostStateTaken_ = false;
    // The host's timeline as the frames follow it (TimelineCarry.h).
    vyr::TimelineCarry timeline_;

    // The lean variant of the main program and when it may draw.
    struct LeanCondition {
        std::string param;
        float threshold;
    };
    std::vector<LeanCondition> leanConditions_;
    bool neverLean_ = false;
    bool bigForTesting_ = false;
    bool fullWork_ = false;  // FX_FULL_WORK when the instance was made (SetupEffect)

    // The sampler the host's input is read through.
    vyr::gl::Sampler inputSampler_;

    // The field-size targets and their temporal stages (Fields.h).
    vyr::Fields fields_;
    bool slopesOneAtATime_ = false;

    // The kinds of host input (format, power-of-two sides) the programs that
    // read the host's texture have been drawn for since they were built.
    vyr::InputKinds inputKinds_;
    bool preparesKinds_ = false;  // the instance rehearsed: it prepares each new kind too

    // Stabilisation-size targets.
    vyr::Stabilisation stab_;  // with the motion reveal's history
    // An RGBA8 copy of a host's input in another format, the stage input
    // while no stabilisation runs (StageCopy.h).
    vyr::StageCopy stageCopy_;
    // A stabilisation pair of a new size is made over two frames (see
    // PrepareStabilisationTargets); true: both in the first.
    bool wholePairs_ = false;

    // Tiles of the output the main pass skips (fx/pipeline/TileMap.h).
    bool skipEmptyTiles_ = false;
    bool neverSkipTiles_ = false;
    // A full-size target of the plugin's own for the main pass while tiles are
    // skipped: its depth buffer always, its colour where the host's buffer
    // cannot be borrowed (then copied into the host's framebuffer afterwards).
    vyr::ScratchSlot fullSlot_;
    // The host's colour buffer under the full-size target's depth buffer,
    // where the driver takes the two together (FramePlan::borrowsHost);
    // attached for the main pass only.
    vyr::gl::BorrowedFramebuffer hostBorrow_;
    vyr::TileMap tileMap_;

    // Memory passes' targets.
    vyr::EchoHistory echo_;
    vyr::StateMemory state_;
    vyr::PrePass pre_;

    // Output.
    vyr::Debris debris_;
    vyr::ScratchSlot lowResSlot_;
    int lowResWidth_ = 0, lowResHeight_ = 0;

    vyr::HostGlState hostState_;
    vyr::diag::PerfState perf_;
    bool lastStabRan_ = false;  // the last frame drawn ran the stabilisation, for Inspect()
};
