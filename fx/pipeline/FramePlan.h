// What one frame does, decided once at its start: before the plugin shell
// sends the main program its uniforms and before any pass runs. The shell
// reads the program from it, every pass reads its part, and nothing later in
// the frame decides again: a program the driver finishes in the middle of a
// frame, or a parameter read twice, cannot make two passes of one frame
// disagree.
//
// Everything the decisions depend on is settled while planning: the programs
// are polled (a program that became ready since the last frame serves its
// feature from this frame on), and the targets a path needs are made or
// acquired, so that a path the plan chooses can always run.
#pragma once

#include "fx/pipeline/InputKinds.h"
#include "fx/pipeline/Pipelines.h"
#include "fx/pipeline/TileReach.h"
#include "platform/ffgl/FFGLTypes.h"
#include "platform/gl/Gl.h"

namespace vyr {

namespace gl {
class RenderTarget;
}

// How a frame is drawn, for the frames an instance draws for itself (the
// rehearsal at instantiation); a host's frames take the defaults.
struct FrameOptions {
    bool timed = true;      // timed by the pass timer (FX_PASS_TIMES)
    bool forceBig = false;  // the big-output passes whatever the size
};

// Where the main pass draws.
enum class MainDestination {
    kHost,      // straight into the host's framebuffer, at its viewport
    kLowRes,    // a reduced-size target, upscaled into the host's framebuffer by the blit
    kFullSize,  // full size under the plugin's own depth buffer (tiles skipped by its depth test): see borrowsHost
    kDebris,    // the debris capture, composed with the pieces into the host's framebuffer
};

struct FramePlan {
    // False: the frame draws nothing and Render fails (no input texture, or
    // the field targets could not be made).
    bool drawable = false;
    const FFGLTextureStruct* input = nullptr;
    FrameOptions options;

    // The host's framebuffer and GL viewport: where the picture lands.
    GLuint hostFbo = 0;
    GLint hostViewport[4] = {0, 0, 0, 0};

    // Sizes. The picture is made for the viewport the host announced through
    // FFGL (instantiation and resize): the render scale, the render size and
    // the main program's `resolution` all follow it, on every path. Where the
    // host's GL viewport has another size, the picture is stretched over it.
    int viewportWidth = 0, viewportHeight = 0;  // announced
    double scale = 1.0;
    int renderWidth = 0, renderHeight = 0;
    float resolution[2] = {0.0f, 0.0f};  // the main program's `resolution` this frame
    bool big = false;                    // the output counts as big (the main program reads the inertia field)
    // The big-output inertia pass runs (big, Inertia on and its target
    // made), at the aspect the main program's own taps use (resolution.y /
    // resolution.x).
    bool inertiaLowPass = false;
    float inertiaAspect = 1.0f;
    float maxU = 1.0f, maxV = 1.0f;      // the visible part of the stage input, in its uv

    // The frame's clock, decided once (the carry takes it over when the frame
    // runs): this frame's step, by which the body physics and debris move;
    // the step the stabilisation and the mask's motion smooth and decay by,
    // the previous frame's, as they always have; and the beat clock of the
    // main pass, with the bar counted from the host's bar phase wrapping from
    // near 1 to near 0 (a NaN phase reads 0). The pre and state passes run
    // before the main pass counts this frame's wrap: theirs is a bar lower in
    // the frame of a wrap (memoryBeatClock).
    double hostTime = 0.0;
    float step = 1.0f / 60.0f;
    float fieldStep = 1.0f / 60.0f;
    float barCount = 0.0f, barPhase = 0.0f, beatClock = 0.0f, memoryBeatClock = 0.0f;

    // Parameters, read once.
    float maskMode = 0.0f, lumaKey = 0.12f, edgeSmooth = 0.8f, inertia = 1.0f;
    float motionSens = 0.6f, motionDecay = 0.92f;  // the framework's motion, where the effect has it
    float amin = 1.0f;  // the edge smoothing's rate this frame (Edge_Smooth over fieldStep)
    // The mask field's temporal smoothing rate (1 with Edge_Smooth off: the
    // new field is taken whole) and the motion field's decay this frame.
    float fieldSmoothRate = 1.0f, motionFieldDecay = 0.0f;
    bool person = true;  // "Scope" is "Person"
    float studio = 0.0f;  // Studio_3D (0 where the effect has no such parameter)
    // Debris: its amount, collisions, the ground, and the material (0: none).
    float debrisAmount = 0.0f, collide = 1.0f, ground = 1.0f;
    int material = 0;
    float echoInterval = 0.1f;  // seconds between the echo history's captures
    // The memory passes' targets were made anew this frame: the echo history
    // is refilled, the state starts empty.
    bool echoFresh = false, stateFresh = false;

    // Features and paths.
    bool stabilise = false;    // the stabilisation runs; its output is the stage input
    // The stabilisation reads the host's texture at its own size (every read
    // on a texel centre), and has a history of its size (the first pass of a
    // pair of a new size has none).
    bool stabSameSize = false, stabHistory = false;
    // The motion reveal's history: its threshold and its decay this frame.
    float revealThreshold = 0.0f, revealDecay = 0.0f;
    int stageWidth = 0, stageHeight = 0;  // the stage input's texture size
    // No stabilisation runs and the host's texture is not RGBA8, has a side
    // of a power of two texels or mip levels (InputKind::Plain): the stage
    // input is an RGBA8 copy of it
    // (StageCopy.h). The stage's size is its texture's allocated size, and
    // maxU, maxV select its visible part.
    bool stageCopy = false;
    // The host's input texture's kind: its internal format, which of its
    // sides are a power of two texels, whether it has mip levels. A kind of
    // input no frame of the instance has read yet (newInputKind) first has
    // the pipelines that read it drawn once each (InputKinds.h).
    InputKind inputKind;
    bool newInputKind = false;
    bool reveal = false;         // the motion reveal runs (asked for, its program ready, its targets made)
    bool revealSitsOut = false;  // asked for, but its program or targets are not ready: drawn as if off
    bool lean = false;         // the main pass draws with a lean program (the one with the reveal while it runs)
    MainDestination destination = MainDestination::kHost;
    const gl::RenderTarget* mainTarget = nullptr;  // the destination's target (none: the host's framebuffer)
    // The main pass draws under the depth test, into a target with a depth
    // buffer (the full-size target, the reduced one or the debris capture),
    // marked over the spans of tiles that can show something where tiles
    // are skipped and over the whole target where not: in a target of the
    // plugin's own the main programs meet one state, tiles or not, and the
    // driver compiles them once for both ("Full Frame" as the person). Where
    // the tile programs are ready and the instance may skip.
    bool depthMarks = false;
    bool tiles = false;        // the main pass skips the tiles where nothing can be drawn
    TileReach tileReach;       // where the effect and the looks read around a pixel (with tiles)
    // Studio 3D is on and tiles are skipped: the main program draws the tiles
    // its rim tube can reach, its variant without the tube the others
    // (TileMap.cpp).
    bool rimSplit = false;
    // The result reaches the host's framebuffer over the spans of tiles that
    // can show something (the copy, the upscale), the rest of the viewport
    // cleared to the transparent black the skipped tiles hold: where tiles
    // are skipped and the host does not blend.
    bool spans = false;
    // With kFullSize and spans: the main pass draws straight into the host's
    // own colour buffer, borrowed into a framebuffer of the plugin's beside
    // the full-size target's depth buffer, and no copy follows. Otherwise it
    // draws into the full-size target, copied into the host's framebuffer.
    bool borrowsHost = false;
    // The main program's pipeline: the program (lean, with the reveal, or
    // the main one) and where and how it draws (under the depth marks,
    // on the rim's marks after the variant without the tube, in a
    // target of the plugin's own without marks, or into the host's
    // framebuffer).
    PipelineId mainPipeline = PipelineId::kMainOnMarks;
    // The upscale's or the copy's pipeline (kLowRes, or kFullSize without
    // borrowsHost): its span variant with spans.
    PipelineId toHostPipeline = PipelineId::kCopyToHost;
    // A feature asked for whose programs are not ready yet sits out as if it
    // were off: the reveal as revealSitsOut says, the reduced scale drawn at
    // full size, debris not drawn, the big output's taps taken by the main
    // program.
};

}  // namespace vyr
