#include "diagnostics/PassTimer.h"

#include <vector>

#include "platform/gl/Gl.h"
#include "platform/os/Platform.h"

namespace vyr::diag {

namespace {

// Read once when the library is loaded: the switch is fixed for the life of
// the process, and with it off every call costs one flag test.
const bool g_envOn = os::HasEnv("FX_PASS_TIMES");
bool g_on = g_envOn;

const int kCallsPerLine = 30;

// Query objects are not shared between contexts, so each context the timer
// runs in gets a set of its own, kept in a small table like the scratch
// pool: a host that renders in two contexts in turn reuses two sets instead
// of making new ones at every switch. A set is deleted only with its
// context current.
struct QuerySet {
    void* context = nullptr;
    GLuint queries[kPassGroupCount] = {};
    bool begun = false;  // every query has been begun at least once
};

struct PassTimer {
    std::vector<QuerySet> sets;
    int active = -1;  // index of the current context's set
    bool pending[kPassGroupCount] = {};
    double totals[kPassGroupCount] = {};
    int current = -1;
    int calls = 0;
};
PassTimer g_timer;
std::FILE* g_out = nullptr;

// Makes the current context's set the active one, making it on first use. A
// context handle can come back for a new context after the old one was
// destroyed; names that are no query objects there are made again.
void UseSetOfContext(void* context) {
    int found = -1;
    for (size_t i = 0; i < g_timer.sets.size(); ++i)
        if (g_timer.sets[i].context == context) found = int(i);
    if (found >= 0 && g_timer.sets[found].begun && !glIsQuery(g_timer.sets[found].queries[0])) {
        g_timer.sets[found] = QuerySet();  // the names belonged to a context that is gone
        g_timer.sets[found].context = context;
        glGenQueries(kPassGroupCount, g_timer.sets[found].queries);
    }
    if (found < 0) {
        QuerySet set;
        set.context = context;
        glGenQueries(kPassGroupCount, set.queries);
        g_timer.sets.push_back(set);
        found = int(g_timer.sets.size()) - 1;
    }
    g_timer.active = found;
    // A query left running or unread in another context cannot be ended or
    // read from this one.
    g_timer.current = -1;
    for (bool& p : g_timer.pending) p = false;
}

QuerySet& Active() { return g_timer.sets[size_t(g_timer.active)]; }

}  // namespace

bool PassTimerOn() { return g_on; }

void PassTimerBegin(int group) {
    if (!g_on) return;
    if (group < 0 || group >= kPassGroupCount) return;
    void* context = os::CurrentGlContext();
    if (g_timer.active < 0 || Active().context != context) UseSetOfContext(context);
    // One time-elapsed query may run at a time, so the groups are measured back
    // to back: beginning one ends the one before.
    if (g_timer.current >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        g_timer.current = -1;
    }
    glBeginQuery(GL_TIME_ELAPSED, Active().queries[group]);
    if (group == kPassGroupCount - 1) Active().begun = true;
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
        glGetQueryObjectui64v(Active().queries[k], GL_QUERY_RESULT, &ns);  // waits for the GPU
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
    void* context = os::CurrentGlContext();
    for (QuerySet& set : g_timer.sets) {
        if (set.context == nullptr || set.context != context) continue;  // forgotten, never deleted elsewhere
        if (g_timer.current >= 0 && g_timer.active >= 0 && &set == &Active()) glEndQuery(GL_TIME_ELAPSED);
        glDeleteQueries(kPassGroupCount, set.queries);
    }
    g_timer = PassTimer();
}

void SetPassTimerOutputForTesting(std::FILE* out) { g_out = out; }

PassTimerSnapshot PassTimerStateForTesting() {
    PassTimerSnapshot s{};
    s.on = g_on;
    s.queriesMade = g_timer.active >= 0;
    s.contexts = int(g_timer.sets.size());
    if (g_timer.active >= 0) {
        s.context = Active().context;
        for (int k = 0; k < kPassGroupCount; ++k) s.queries[k] = Active().queries[k];
    }
    for (int k = 0; k < kPassGroupCount; ++k) {
        s.pending[k] = g_timer.pending[k];
        s.totals[k] = g_timer.totals[k];
    }
    s.current = g_timer.current;
    s.calls = g_timer.calls;
    return s;
}

}  // namespace vyr::diag
