#include "diagnostics/PassTimer.h"

#include "platform/gl/Gl.h"
#include "platform/os/Platform.h"

namespace vyr::diag {

namespace {

// Read once when the library is loaded: the switch is fixed for the life of
// the process, and with it off every call costs one flag test.
const bool g_envOn = os::HasEnv("FX_PASS_TIMES");
bool g_on = g_envOn;

const int kCallsPerLine = 30;

struct PassTimer {
    bool queriesMade = false;
    void* context = nullptr;
    GLuint queries[kPassGroupCount] = {};
    bool pending[kPassGroupCount] = {};
    double totals[kPassGroupCount] = {};
    int current = -1;
    int calls = 0;
};
PassTimer g_timer;
std::FILE* g_out = nullptr;

// Query objects are not shared between contexts, so names made elsewhere must
// not be used here; they are forgotten rather than deleted, because deleting
// them from this context would hit whatever this context calls by those names.
void MakeQueriesForCurrentContext(void* context) {
    glGenQueries(kPassGroupCount, g_timer.queries);
    g_timer.queriesMade = true;
    g_timer.context = context;
    // A query left running or unread in the other context cannot be ended or
    // read from this one.
    g_timer.current = -1;
    for (bool& p : g_timer.pending) p = false;
}

}  // namespace

bool PassTimerOn() { return g_on; }

void PassTimerBegin(int group) {
    if (!g_on) return;
    if (group < 0 || group >= kPassGroupCount) return;
    void* context = os::CurrentGlContext();
    if (!g_timer.queriesMade || context != g_timer.context) MakeQueriesForCurrentContext(context);
    // One time-elapsed query may run at a time, so the groups are measured back
    // to back: beginning one ends the one before.
    if (g_timer.current >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        g_timer.current = -1;
    }
    glBeginQuery(GL_TIME_ELAPSED, g_timer.queries[group]);
    g_timer.pending[group] = true;
    g_timer.current = group;
}

void PassTimerReport() {
    if (!g_on) return;
    if (g_timer.current >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        g_timer.current = -1;
    }
    for (int k = 0; k < kPassGroupCount; ++k) {
        if (!g_timer.pending[k]) continue;
        GLuint64 ns = 0;
        glGetQueryObjectui64v(g_timer.queries[k], GL_QUERY_RESULT, &ns);  // waits for the GPU
        g_timer.totals[k] += double(ns) / 1e6;
        g_timer.pending[k] = false;
    }
    g_timer.calls += 1;
    if (g_timer.calls % kCallsPerLine != 0) return;
    const double* t = g_timer.totals;
    const double n = kCallsPerLine;
    std::FILE* out = g_out ? g_out : stderr;
    std::fprintf(out, "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                 t[0] / n, t[1] / n, t[2] / n, t[3] / n, t[4] / n, t[5] / n, t[6] / n, t[7] / n);
    std::fflush(out);
    for (double& total : g_timer.totals) total = 0.0;
}

void SetPassTimerForTesting(int state) { g_on = state < 0 ? g_envOn : state != 0; }

void ResetPassTimerForTesting() {
    if (g_timer.queriesMade && g_timer.context != nullptr && g_timer.context == os::CurrentGlContext()) {
        if (g_timer.current >= 0) glEndQuery(GL_TIME_ELAPSED);
        glDeleteQueries(kPassGroupCount, g_timer.queries);
    }
    g_timer = PassTimer();
}

void SetPassTimerOutputForTesting(std::FILE* out) { g_out = out; }

PassTimerSnapshot PassTimerStateForTesting() {
    PassTimerSnapshot s{};
    s.on = g_on;
    s.queriesMade = g_timer.queriesMade;
    s.context = g_timer.context;
    for (int k = 0; k < kPassGroupCount; ++k) {
        s.queries[k] = g_timer.queries[k];
        s.pending[k] = g_timer.pending[k];
        s.totals[k] = g_timer.totals[k];
    }
    s.current = g_timer.current;
    s.calls = g_timer.calls;
    return s;
}

}  // namespace vyr::diag
