/*
 * Draws one pass into a target of its own; Prepare must come first, since the size it stores
 * decides whether Draw runs.
 */
#include "fx/pipeline/PrePass.h"

namespace vyr {

void PrePass::Prepare(int width, int height, GLenum format) {
    const bool ok = target_.Ensure(width, height, format);
    // A failed Ensure zeroes both sides, so the width test in Draw also keeps preTexel from
    // dividing by zero.
    width_ = ok ? width : 0;
    height_ = ok ? height : 0;
}

void PrePass::Draw(const PassContext& pass, const Pipeline& pipeline, const SendParameters& send,
                   const MemoryReads& reads, int renderWidth, int renderHeight) {
    if (width_ <= 0) return;  // its target could not be made this frame
    auto scope = pass.Pass(target_, pipeline);
    gl::Shader& program = scope.Program();
    send(program);
    program.Set("resolution", float(renderWidth), float(renderHeight));
    BindMemoryReads(scope, program, reads);
    program.Set("preTexel", 1.0f / float(width_), 1.0f / float(height_));
    scope.Draw();
}

void PrePass::Release() {
    target_.Release();
    width_ = height_ = 0;
}

}  // namespace vyr
