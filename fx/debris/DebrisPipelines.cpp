// Debris's pipelines (fx/pipeline/Pipeline.h), declared once with its
// programs: the simulation and the atlas into targets of its own, the tile
// lists, and the render and copy into the host's framebuffer under its
// blending. The render pass has a pipeline per piece shape (and the one of
// all shapes, for tests), each with the tile lists bound and, where they
// could not be made, without.
#include "fx/debris/Debris.h"
#include "fx/pipeline/TileGrid.h"
#include "platform/gl/RenderTarget.h"

namespace vyr {

namespace {

constexpr TextureKind kPicture{GL_RGBA8};  // the capture of the effect's picture
constexpr TextureKind kState{GL_RGBA32F, gl::PowerOfTwoSides(Debris::kPieces, 1)};
constexpr TextureKind kAtlas{GL_RGBA8, gl::PowerOfTwoSides(Debris::kAtlasWidth, Debris::kAtlasHeight)};
constexpr TextureKind kField{GL_RGBA16F};
constexpr TextureKind kTiles{GL_RGBA32F};   // the tile lists (no side a power of two)
constexpr TextureKind kNothing{0};          // the unit left empty

std::vector<Binding> RenderBindings(bool tiles) {
    std::vector<Binding> b = {{0, "fxTex", kPicture}, {1, "atlasTex", kAtlas}, {2, "s0Tex", kState},
                              {3, "s1Tex", kState},   {4, "s2Tex", kState},    {5, "s3Tex", kState}};
    if (tiles) {
        b.push_back({6, "tileTex", kTiles});
        b.push_back({6, "fxTileMap", kTiles});
    } else {
        b.push_back({6, "tileTex", kNothing});
    }
    return b;
}

void IntoHost(Pipeline& p) {
    p.target = PipelineTarget::kHost;
    p.mode = DrawMode::kHostBlend;
    p.vertex = VertexInput::kCells;
}

}  // namespace

void Debris::DeclarePipelines() {
    sim_.name = "debris simulation";
    sim_.program = &simProgram_;
    sim_.colour = {GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F};
    sim_.bindings = {{0, "fxTex", kPicture}, {1, "s0Tex", kState},    {2, "s1Tex", kState},
                     {3, "s2Tex", kState},   {7, "s3Tex", kState},    {4, "physTex", kField},
                     {5, "fieldTex", kField}, {6, "motionTex", kField}};
    atlasPipeline_.name = "debris atlas";
    atlasPipeline_.program = &atlasProgram_;
    atlasPipeline_.colour = {GL_RGBA8};
    atlasPipeline_.bindings = {{0, "fxTex", kPicture}, {1, "prevAtlas", kAtlas}, {2, "s0Tex", kState},
                               {3, "s2Tex", kState}};
    tilesPipeline_.name = "debris tiles";
    tilesPipeline_.program = &tilesProgram_;
    tilesPipeline_.colour = {GL_RGBA32F};
    tilesPipeline_.bindings = {{2, "s0Tex", kState}, {3, "s1Tex", kState}, {4, "s2Tex", kState},
                               {5, "s3Tex", kState}};
    // One name for every shape's: the program's label tells them apart.
    for (int s = 0; s <= kShapes; ++s) {
        gl::Shader* program = s < kShapes ? &renderPrograms_[s] : &genericRenderProgram_;
        for (int tiles = 0; tiles < 2; ++tiles) {
            Pipeline& p = tiles ? render_[s] : renderNoTiles_[s];
            p.name = tiles ? "debris render" : "debris render (no tiles)";
            p.program = program;
            IntoHost(p);
            p.bindings = RenderBindings(tiles != 0);
        }
    }
    copyPipeline_.name = "debris copy";
    copyPipeline_.program = &copyProgram_;
    IntoHost(copyPipeline_);
    copyPipeline_.bindings = {{0, "fxTex", kPicture}, {6, "fxTileMap", kTiles}};
}

std::vector<const Pipeline*> Debris::PreparedPipelines() const {
    // The tile lists are made with the rest of debris's targets; without
    // them (out of memory, or a test) the render pipelines without tiles
    // are drawn, compiled at their first frame.
    std::vector<const Pipeline*> list = {&sim_, &atlasPipeline_, &copyPipeline_};
    if (!tilesDisabled_) list.push_back(&tilesPipeline_);
    const int shape = useGenericRender_ ? kShapes : -1;
    for (int s = 0; s <= kShapes; ++s)
        if (shape < 0 ? s < kShapes : s == shape) list.push_back(tilesDisabled_ ? &renderNoTiles_[s] : &render_[s]);
    return list;
}

const Pipeline& Debris::RenderPipelineFor(int shape, bool tiles) {
    gl::Shader& program = RenderProgramFor(shape);
    const int s = &program == &genericRenderProgram_ ? kShapes : std::clamp(shape, 0, kShapes - 1);
    return tiles ? render_[s] : renderNoTiles_[s];
}

}  // namespace vyr
