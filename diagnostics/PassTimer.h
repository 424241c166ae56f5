// Per-group GPU timing of the frame: with "FX_PASS_TIMES" set when the library
// is loaded, the render call wraps each of its eight timing groups in a
// time-elapsed query and every 30 render calls prints the average milliseconds
// per group as one "passes ms:" line on standard error.
//
// One timer serves the whole process, shared by every instance without a lock
// because a host calls its instances one at a time; each render call begins,
// ends and reads its own queries before it returns. The query objects belong
// to the OpenGL context they were made in: every context the timer runs in
// gets its own set, made on first use and kept for when the host comes back
// to that context (never used or deleted from another).
#pragma once

#include <cstdio>

namespace vyr::diag {

// The timing groups, in the order every render call begins them.
enum PassGroup {
    kPassStab = 0,
    kPassFields = 1,
    kPassHist = 2,
    kPassPre = 3,
    kPassState = 4,
    kPassMain = 5,
    kPassBlit = 6,
    kPassDebris = 7,
    kPassGroupCount = 8,
};

// At the start of group k (0..7): ends the running group's query and begins
// k's. With the timer off it returns at once.
void PassTimerBegin(int group);

// Once at the end of the render call, after the last group: ends the running
// query, reads this call's results (waiting for the GPU) and prints the line
// on every 30th call. With the timer off it returns at once.
void PassTimerReport();

// Whether the timer is on ("FX_PASS_TIMES" at load, unless a test forced it).
bool PassTimerOn();

// Test hooks.
// 1 forces the timer on, 0 off, -1 goes back to what the environment said at load.
void SetPassTimerForTesting(int state);
// Back to the state at load: no query sets (the current context's deleted,
// the others forgotten), no running group, zero totals and call count.
void ResetPassTimerForTesting();
// Where the line goes; nullptr means standard error.
void SetPassTimerOutputForTesting(std::FILE* out);

struct PassTimerSnapshot {
    bool on;
    bool queriesMade;  // the current context's set exists
    int contexts;      // query sets kept, one per context the timer ran in
    void* context;     // the context of the active set
    unsigned int queries[kPassGroupCount];
    bool pending[kPassGroupCount];
    double totals[kPassGroupCount];  // milliseconds since the last line
    int current;                     // the running group, -1 for none
    int calls;
};
PassTimerSnapshot PassTimerStateForTesting();

}  // namespace vyr::diag
