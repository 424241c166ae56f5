// Stand-ins for drawing a pipeline from its description alone (Pipeline.h):
// targets of its declared colour formats and depth, and textures of each
// binding's declared kind, a few texels a side (four where the kind has a
// side of a power of two, three otherwise), made once and reused. A driver
// that compiles a program's code at its first draw under a state compiles
// it here for every frame that later draws the pipeline: the state is the
// same, whatever the sizes and contents.
//
// Usage:
//   StandIns standIns;
//   standIns.Draw(pass, pipeline, hostTexture, hostFbo);   // for each pipeline
//   standIns.Release();                                     // or let it go out of scope
#pragma once

#include <memory>
#include <vector>

#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/Pipeline.h"
#include "platform/gl/RenderTarget.h"

namespace vyr {

class StandIns {
public:
    StandIns() = default;
    ~StandIns() { Release(); }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // Draws the pipeline once over a few pixels: into a stand-in of its
    // targets, or into hostFbo for a pipeline into the host's framebuffer;
    // its bindings of the host's input read hostInput, the others stand-ins
    // of their kind. Leaves the context's framebuffer bound and the plugin's
    // own draw mode. False where the program is not built or a stand-in
    // could not be made.
    bool Draw(const PassContext& pass, const Pipeline& pipeline, GLuint hostInput, GLuint hostFbo);
    void Release();

    static constexpr int kSide = 3;  // no power of two

private:
    GLuint Target(const std::vector<GLenum>& colour, bool depth);
    GLuint Texture(const TextureKind& kind);

    struct TargetEntry {
        std::vector<GLenum> colour;
        bool depth = false;
        GLuint fbo = 0;
        GLuint ownFbo = 0;  // a framebuffer of several stand-ins' textures, made here
    };
    struct TextureEntry {
        GLenum format = 0;
        int powerOfTwoSides = 0;
        GLuint texture = 0;
    };
    std::vector<std::unique_ptr<gl::RenderTarget>> made_;
    std::vector<TargetEntry> targets_;
    std::vector<TextureEntry> textures_;
};

}  // namespace vyr
