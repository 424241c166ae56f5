// What the plugin does inside one plugMain call, counted from the outside:
// OpenGL calls (through GLEW's function pointers and the OpenGL 1.1 functions
// the plugin imports from libOpenGL), heap allocations (the program's own
// operator new and malloc replace the library ones for the whole process) and
// the calls among them that look up uniforms, query state or wait for the GPU.
//
// Counting is switched on per thread by a gate, and only the benchmark's
// wrapper around plugMain opens it, so the host's own GL calls and
// allocations are never counted. The driver's worker threads never pass the
// gate either.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyrbench {

// 0: nothing counted. 1: counted. 2: counted, and each allocation is also
// traced back to the module that asked for it (slow: for steady frames only).
enum Gate { kGateOff = 0, kGateCount = 1, kGateTrace = 2 };
void SetGate(Gate gate);

// ---------------------------------------------------------------------------
// OpenGL calls

// Points GLEW's function pointers for the entries the plugin imports at
// counting trampolines. GLEW's pointers are rewritten by every glewInit
// (each freshly loaded plugin copy calls it once), so this is called again
// after every instantiation; entries already wrapped stay as they are.
void WrapGlewEntryPoints();

struct GlTally {
    uint64_t calls = 0;          // every OpenGL call
    uint64_t lookups = 0;        // glGetUniformLocation (and attribute lookups)
    uint64_t waits = 0;          // calls that wait for the GPU to finish
    uint64_t stateQueries = 0;   // glGet*/glIs*: a round trip on a threaded driver
    double glMs = 0;             // wall time inside the counted calls
    uint64_t scenes = 0;         // runs of draws and clears into one framebuffer
    std::vector<uint64_t> perEntry;  // by entry index, see GlEntryName()
};
GlTally GlCounts();

// The plugin's pass timer ("FX_PASS_TIMES"), read as it reads itself: while
// capturing, the results of its eight time-elapsed queries (one per timing
// group) are added up as the plugin fetches them, so each frame's group times
// are known without waiting for its 30-frame average on standard error.
constexpr int kPassGroups = 8;
void CapturePassTimer(bool on);
// The milliseconds per group captured since the last call, and resets them;
// false when the pass timer's queries have not been seen yet.
bool TakePassTimes(double (&ms)[kPassGroups]);
GlTally operator-(const GlTally& a, const GlTally& b);
// The draw profiler: while on, every draw and clear the plugin makes runs
// alone between two glFinish calls and its time is charged to the program it
// drew with (0 for clears). TakeDrawProfile returns (program, milliseconds)
// since ProfileDraws(true) or the last take.
void ProfileDraws(bool on);
std::vector<std::pair<unsigned, double>> TakeDrawProfile();

size_t GlEntryCount();
const char* GlEntryName(size_t index);

// ---------------------------------------------------------------------------
// Heap allocations

struct AllocTally {
    uint64_t cxxNew = 0;       // operator new / new[] (the plugin's C++ allocations, wherever they come from)
    uint64_t cxxDelete = 0;
    uint64_t mallocs = 0;      // malloc, calloc, realloc: mostly the driver's
    uint64_t pluginAllocs = 0;  // traced allocations asked for by the plugin's own code
    uint64_t driverAllocs = 0;  // traced allocations asked for by any other module
};
AllocTally AllocCounts();
AllocTally operator-(const AllocTally& a, const AllocTally& b);

// Where the plugin's traced allocations came from: "Function <- Caller <- ..."
// with a count, most frequent first.
struct AllocSite {
    std::string where;
    uint64_t count;
};
std::vector<AllocSite> PluginAllocSites();

// The loaded plugin copies are recognised by this part of their file name.
void SetPluginFileMarker(const std::string& marker);

// Warms up the unwinder outside any gate (its first use loads and allocates).
void PrimeTracing();

}  // namespace vyrbench
