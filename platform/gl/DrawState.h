// The state a draw runs under, as a driver that compiles at the first draw
// keys its compiled variant of the program on it, read back from GL at the
// draw: the program; each colour target's format, encoding and samples and
// the depth and stencil buffers'; the blend state (enables, factors,
// equations, colour mask, logic op, dither, alpha to coverage), the depth
// and stencil tests, culling, the rasterizer switches; for every texture
// unit the program samples, the texture's target, format, power-of-two class
// of each side, levels and swizzle, and the sampler's wrap, filters and
// compare mode; the vertex array's attribute formats.
//
// Usage:
//   DrawStateLog::Start();            // every draw from now on is read back
//   ... frames ...
//   std::set<std::string> seen = DrawStateLog::Stop();
//
// Reading back costs dozens of queries a draw, so only an armed log reads;
// unarmed, a draw pays one test of a flag. The draw calls of the framework
// (ScreenQuad) note themselves, each with the pipeline it was declared under
// (fx/pipeline/Pipeline.h). One description per line of text, the same
// text for the same state, so two sets of them compare as sets.
#pragma once

#include <set>
#include <string>

namespace vyr::gl {

// The current state as one line of text.
std::string CurrentDrawState();

class DrawStateLog {
public:
    static void Start();
    // The distinct descriptions drawn under since Start; the log disarmed.
    static std::set<std::string> Stop();
    // Called by every draw, just before it, with its vertex array bound.
    static void Note() {
        if (armed_) Record();
    }
    // The declared pipeline the next draw runs under, added to its
    // description (" | pipeline <name>"; a draw without one gets "-").
    static void Name(const char* pipeline) {
        if (armed_) name_ = pipeline;
    }

    // Draws that are not what a log is about pass unrecorded while one
    // lives (the rehearsal's whole frame after its pipelines).
    class Unrecorded {
    public:
        Unrecorded() : was_(armed_) { armed_ = false; }
        ~Unrecorded() { armed_ = was_; }
        Unrecorded(const Unrecorded&) = delete;
        Unrecorded& operator=(const Unrecorded&) = delete;

    private:
        bool was_;
    };

private:
    static void Record();
    static bool armed_;
    static const char* name_;
};

}  // namespace vyr::gl
