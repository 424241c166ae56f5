// The soak: an hour of show in fast motion, to see that nothing grows.
//
// It drives the built plugin through plugMain for a given time of random
// automation, as a restless host would (tools/host/RandomHost.h): seeded
// automation of every parameter the plugin reports (inside and far beyond its
// range, NaN and infinities included), resizes of the plugin's viewport, of
// the host's framebuffer and of its input textures, instances created and
// released on two OpenGL contexts in turn, debris and the motion reveal
// switched on and off, host time and beat information that jump, odd input
// records.
//
// Every report interval it stops at the same canonical moment (every instance
// released, a fixed set run with the defaults and released again) and takes a
// census of what is alive (Census.h): the GL objects of each kind in each
// context, the heap in use and the process's memory. The warm-up, in which the
// driver's caches fill, is a tour of every parameter on each context followed
// by the first interval; every later interval replays that interval's steps
// exactly (Soak.cpp), and after the warm-up nothing may grow.
//
// The report (a Markdown table, one row per report, and the verdict) goes to
// standard output, each row as soon as it is measured.
#pragma once

#include <cstdint>
#include <string>

namespace vyrsoak {

struct SoakOptions {
    double seconds = 600;       // random automation in all, without the tour and the reports
    // The warm-up interval's random automation; every later interval replays
    // its steps, taking about as long.
    double reportSeconds = 60;
    uint64_t seed = 0;
    bool seedGiven = false;     // else one is drawn (and printed)
    std::string summaryFile;    // also write the report here when not empty
};

// Runs the soak on the plugin at vyrhost::DefaultPluginPath(); returns the
// process's exit status: 0 when nothing grew, 1 when something did, 2 when
// the soak could not run (options included).
int RunSoak(const SoakOptions& options);

}  // namespace vyrsoak
