/*
 * Joins an effect's source with the shared library into the shader texts of its main, pre and
 * state passes. Each text opens with its defines, then the math helpers, then everything that goes
 * through SafeCalls as one string. The effect's own main is renamed in all three, because the
 * appended text supplies the entry point. The builders work on copies and keep no state.
 */
#include "fx/EffectAssembly.h"

#include "fx/SafeCalls.h"
#include "fx/SharedConstants.h"
#include "vyr_glsl/common.h"
#include "vyr_glsl/fx_math.h"
#include "vyr_glsl/inertia_taps.h"
#include "vyr_glsl/main_prelude.h"
#include "vyr_glsl/main_wrapper.h"

namespace vyr {

namespace {

// Only stored and handed out here; no text built below depends on it.
bool g_shortcuts = true;

// The shared library, after the numbers it shares with the framework's C++.
std::string Library() { return SharedConstantsBlock() + kGlsl_common; }

// Pre results keep their sign while state results are cut at zero: -3 stays -3 here but becomes 0
// in kStateMain.
const char* const kPreMain =
    "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";
const char* const kStateMain =
    "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

// The pre and state programs share the library but not the main wrapper, so
// they declare the prelude names the library and effects may mention.
std::string MemoryPassBaseText(const std::string& effectSource, const char* define, const char* main) {
    std::string effect = effectSource;
    // Without the rename the text would define main twice. The match is exact, so spacing inside
    // the effect's "void main()" matters.
    ReplaceFirst(effect, "void main()", "void fxUnusedMainVyr()");
    std::string text = std::string(define) +
                       "\n"
                       "vec2 fxUV;\n"
                       "vec2 fxUV0;\n"
                       "uniform sampler2D revealField;\n";
    text += kGlsl_fx_math;
    text += SafeCalls(Library() + effect + main);
    return text;
}

}  // namespace

void ShortcutsForTesting(bool on) { g_shortcuts = on; }
bool ShortcutsOn() { return g_shortcuts; }

std::string LibraryText() { return Library(); }

// Returns false and leaves the text alone when nothing matches.
bool ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    size_t p = text.find(from);
    if (p == std::string::npos) return false;
    text.replace(p, from.size(), to);
    return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement containing the pattern still
    // terminates: "a" to "aa" turns "aa" into "aaaa".
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

std::string SwitchBlock(const FeatureSwitches& s) {
    return std::string("#define FX_GENERIC_INERTIA ") + (s.genericInertia ? "1" : "0") + "\n" +
           "#define FX_MAKE_3D " + (s.make3D ? "1" : "0") + "\n" + "#define FX_MOTION_REVEAL " +
           (s.motionReveal ? "1" : "0") + "\n" + "#define FX_BRAND " + (s.brand ? "1" : "0");
}

std::string BuildMainBaseText(const std::string& effectSource, const FeatureSwitches& switches) {
    std::string effect = effectSource;
    ReplaceFirst(effect, "void main()", "void fxMainVyr()");
    // Plain substring replacement: a longer identifier containing i_uv changes too.
    ReplaceAll(effect, "i_uv", "fxUV");

    std::string text = SwitchBlock(switches);
    text += kGlsl_main_prelude;
    text += kGlsl_fx_math;
    // The wrappers stay outside the rewrite: they call the built-ins they guard.
    text += SafeCalls(Library() + effect + kGlsl_inertia_taps + kGlsl_main_wrapper);
    return text;
}

std::string BuildPreBaseText(const std::string& effectSource) {
    return MemoryPassBaseText(effectSource, "#define FX_PRE 1", kPreMain);
}

std::string BuildStateBaseText(const std::string& effectSource) {
    return MemoryPassBaseText(effectSource, "#define FX_STATE 1", kStateMain);
}

}  // namespace vyr
