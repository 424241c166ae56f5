/*
 * Puts a pipeline in force for the next draw; without a program, the one already current stays.
 */
#include "fx/pipeline/Pipeline.h"

#include "platform/gl/DrawState.h"

namespace vyr {

void ApplyPipeline(const Pipeline& pipeline, HostGlState* state) {
    if (state) state->Use(pipeline.mode);
    if (pipeline.program) glUseProgram(pipeline.program->GetGLID());
    gl::DrawStateLog::Name(pipeline.name);
}

}  // namespace vyr
