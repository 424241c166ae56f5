// What is alive in the process, counted from the outside without help from the
// plugin: the GL objects of each kind in the current context (by glIs* over a
// range of names) and the memory of the process (the heap in use, the
// resident set and the virtual size). The soak takes a census at each report.
//
//   vyrsoak::NameScan s = vyrsoak::ScanNames(hostOwned);  // the current context
//   const long textures = s.live.n[vyrsoak::kTextures];
//   long long rss, vsz;
//   vyrsoak::ProcessMemory(rss, vsz);
#pragma once

#include <cstdint>

namespace vyrsoak {

enum Kind { kTextures, kFramebuffers, kRenderbuffers, kPrograms, kShaders, kBuffers, kVertexArrays, kQueries,
            kSamplers, kKinds };
extern const char* const kKindNames[kKinds];

struct Objects {
    long n[kKinds] = {};
};

struct NameScan {
    Objects live;           // live objects of each kind, less those left out
    uint32_t highest = 0;   // highest live name of any kind
    uint32_t limit = 0;     // names scanned: 1 to limit
};

// Counts the live objects of the current context, less `leaveOut` (the
// host's own). glIs* sees only objects that were bound once: a name generated
// and never used is not counted.
NameScan ScanNames(const Objects& leaveOut);

// Bytes handed out by malloc and not freed: the heap's chunks in use in every
// arena plus the blocks glibc mapped on their own (mallinfo2).
long long HeapInUse();

// Resident set and virtual size in bytes, from /proc/self/statm, read without
// allocating.
void ProcessMemory(long long& rss, long long& vsz);

}  // namespace vyrsoak
