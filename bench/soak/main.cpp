// vyr_soak: the soak (Soak.h) as a program of its own.
//
//   build/bench/vyr_soak                          ten minutes, a report every minute
//   build/bench/vyr_soak --seconds=60 --report=15 the short run ctest makes
//   build/bench/vyr_soak --seed=42                the same operations as an earlier run
//   build/bench/vyr_soak --summary=out/soak.md    the report in a file too
//
// Options:
//   --seconds=SECONDS  random automation in all, 600 by default (the tour and
//                      the reports, a few seconds each, come on top)
//   --report=SECONDS   time between reports, 60 by default: the warm-up's
//                      interval of automation, which every later interval
//                      replays step for step; the soak needs at least three
//                      intervals (the warm-up and two to compare)
//   --seed=N           the automation's seed; without it one is drawn, and
//                      either way it is printed
//   --summary=FILE     also write the report to FILE
// VYR_PLUGIN=path/Vyr_Brush.so soaks another build of the plugin.
//
// The exit status is 0 when nothing grew, 1 when something did, 2 when the
// soak could not run.
#include <CLI/CLI.hpp>

#include "bench/soak/Soak.h"

int main(int argc, char** argv) {
    vyrsoak::SoakOptions options;
    CLI::App app{"vyr_soak: random host automation of the built plugin on two OpenGL contexts, with a report of "
                 "what is alive at every interval; fails when anything grows after the warm-up"};
    app.add_option("--seconds", options.seconds, "Random automation in all, in seconds")->capture_default_str();
    app.add_option("--report", options.reportSeconds, "Seconds between reports")->capture_default_str();
    app.add_option("--seed", options.seed, "The automation's seed (drawn when not given)");
    app.add_option("--summary", options.summaryFile, "Also write the report to this file");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Bad options are "could not run", like every other failure to start.
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    options.seedGiven = app.count("--seed") > 0;
    return vyrsoak::RunSoak(options);
}
