// The mask field: where the person is, at 480 pixels wide. A 2 x 2
// supersampled mask and luma, a small and a large separable blur, then a
// temporal smoothing that damps keying flicker but takes real changes at once.
//
// The blur draws only where it can find something: the raw field's non-zero
// 8 x 8 cells, grown by the blur's reach along and across the rows, make a
// span per row of cells, whose depth the blur passes' targets are given
// before each pass; the depth test turns every other texel away before any
// shading. Those texels would read only zeros and write exact zeros: the
// horizontal pass's target is cleared to them, and the vertical pass writes
// into the raw field, which holds them already.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FieldSpans.h"
#include "fx/pipeline/TileGrid.h"

void FXBase::RunMaskField(Frame& f) {
    const float tx = 1.0f / float(fieldWidth_), ty = FieldTexelY();
    {
        vyr::gl::Shader& mask = Program(vyr::ProgramId::kMask);
        auto pass = Pass(fieldRaw_, mask, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        mask.Set("maxUV", f.maxU, f.maxV);
        mask.Set("fieldTexel", tx, ty);
        mask.Set("maskMode", f.maskMode);
        // Far outside 0..1 the key's soft band collapses in float precision;
        // beyond -1..2 every key already means "all" or "nothing".
        mask.Set("lumaKey", std::clamp(f.lumaKey, -1.0f, 2.0f));
        pass.Draw();
    }
    if (f.fieldSpans) {
        {
            auto pass = Pass(fieldCells_, Program(vyr::ProgramId::kFieldCells), f);
            pass.Texture(0, "fieldTex", fieldRaw_.Texture());
            pass.Draw();
        }
        vyr::gl::Shader& spans = Program(vyr::ProgramId::kFieldSpans);
        auto pass = Pass(fieldSpans_, spans, f);
        pass.Texture(0, "cellTex", fieldCells_.Texture());
        spans.Set("reach", vyr::kBlurReachCells);
        pass.Draw();
    }
    {
        vyr::gl::Shader& blur = Program(vyr::ProgramId::kBlurHorizontal);
        auto pass = Pass(fieldBlur_, blur, f);
        if (f.fieldSpans) {
            static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glClearBufferfv(GL_COLOR, 0, kTransparent);
            MarkFieldSpans(blur);
        }
        pass.Texture(0, "src", fieldRaw_.Texture());
        blur.Set("dir", tx, 0.0f);
        pass.Draw();
        if (f.fieldSpans) hostState_.EndDepth();
    }
    {
        vyr::gl::Shader& blur = Program(vyr::ProgramId::kBlurVertical);
        auto pass = Pass(fieldRaw_, blur, f);
        if (f.fieldSpans) MarkFieldSpans(blur);
        pass.Texture(0, "src", fieldBlur_.Texture());
        blur.Set("dir", 0.0f, ty);
        pass.Draw();
        if (f.fieldSpans) hostState_.EndDepth();
    }
    {
        vyr::gl::Shader& smooth = Program(vyr::ProgramId::kSmooth);
        auto pass = Pass(fieldPair_.Other(), smooth, f);
        pass.Texture(0, "curTex", fieldRaw_.Texture());
        pass.Texture(1, "prevTex", fieldPair_.Newest().Texture());
        smooth.Set("amin", f.edgeSmooth > 0.001f ? f.amin : 1.0f);
        smooth.Set("warm", carry_.field.Warm());
        pass.Draw();
    }
    fieldPair_.Flip();
    carry_.field.Ran();
}

void FXBase::MarkFieldSpans(vyr::gl::Shader& program) {
    static const GLfloat kFar = 1.0f;
    hostState_.UseDepthWrite();
    glClearBufferfv(GL_DEPTH, 0, &kFar);
    MarkSpans(fieldSpans_.Texture(), vyr::CellGrid(vyr::kFieldCellSize, fieldWidth_, fieldHeight_));
    glUseProgram(program.GetGLID());
}
