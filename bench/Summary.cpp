// The summary after a run of the benchmarks (see Summary.h).
#include "bench/Summary.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

namespace vyrbench {

namespace {

// Formats one double through a printf format, so `format` must hold exactly one floating-point
// conversion, as in "%.2f" or "%.0f%%". snprintf cuts longer output at 63 characters and still
// terminates the string. Verdicts below compare the unrounded values, not what this returns.
std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Returns the first measurement with exactly this size and setting, or null when the run had none,
// so callers must test the result. The pointer refers into the rig's own vector and holds only
// until another result is appended there.
const FrameMeasurement* Find(const Rig& rig, int w, int h, const std::string& config) {
    for (const FrameMeasurement& m : rig.FrameResults())
        if (m.width == w && m.height == h && m.config == config) return &m;
    return nullptr;
}

std::string Verdict(bool met) { return met ? "**met**" : "**missed**"; }

// The frames whose passes the summary lists in a full run.
bool ShowsPasses(const FrameMeasurement& m) {
    // At widths 1920 and 1280 the height isn't looked at. The setting names are compared
    // literally, so a renamed configuration drops out of the list.
    return (m.width == 1920 && (m.config == "defaults" || m.config == "debris_auto")) ||
           (m.width == 1280 && (m.config == "defaults" || m.config == "debris_auto")) || (m.width == 3840 && m.config == "render_scale_50");
}

}  // namespace

std::string SizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Returns the text of the first "model name" line and ignores the repeats for further processors.
// If the file can't be opened or has no such line, the loop ends and "unknown" is returned.
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "model name") == 0) {
            const size_t colon = line.find(':');
            // Two characters are skipped, the colon and the space after it: "model name : Foo"
            // gives "Foo".
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown";
}

// Takes the first three fields as text, so they are printed with the digits the kernel wrote. A
// file that can't be read leaves `a` empty, which selects "unknown".
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a.empty() ? "unknown" : a + " " + b + " " + c;
}

// Builds the Markdown report section by section in one stream. Results that weren't measured leave
// their section or row out, so a filtered run still gives a readable report. Call it when the
// measurements are done: the closing load average is read here, while the opening one has to be
// taken by the caller beforehand.
std::string Summary(const Rig& rig, const std::vector<VersusGoal>& goals, const std::string& loadAtStart) {
    std::ostringstream o;
    o << "## Machine\n\n";
    o << "- CPU: " << CpuModel() << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " logical CPUs\n";
    o << "- OpenGL: " << rig.GlString(GL_RENDERER) << "; " << rig.GlString(GL_VERSION) << "\n";
    o << "- Load average (1, 5, 15 min) at the start: " << loadAtStart << "; at the end: " << LoadAverage()
      << "\n\n";

    const auto& floors = rig.CopyFloors();
    if (!floors.empty()) {
        o << "## Copy floor\n\n";
        o << "One full-screen textured copy of the input into the host's framebuffer (RGBA8) at each size, with the "
             "GPU idle before and finished after (median of 9): the least an effect that touches every pixel once "
             "can cost here. Frames below are also given as multiples of it.\n\n| size | ms |\n|---|--:|\n";
        // The map is ordered by its key pair, so the rows go by width and then by height.
        for (const auto& [size, ms] : floors)
            o << "| " << SizeName(size.first, size.second) << " | " << Fmt("%.2f", ms) << " |\n";
        o << "\n";
    }

    const auto& versus = rig.VersusResults();
    if (!versus.empty()) {
        o << "## Side by side\n\n";
        o << "This build against " << rig.BeforePath() << ", one instance of each, frames in turn (median of "
          << versus.front().frames << " each, after 3 warm-up frames each); milliseconds per frame, glFinish before "
             "and after.\n\n";
        o << "| size | setting | before | now | now / before | before x copy | now x copy | goal | verdict |\n"
             "|---|---|--:|--:|--:|--:|--:|--:|---|\n";
        for (const VersusMeasurement& m : versus) {
            // A setting without a goal of its own must be no slower than the other build, a ratio
            // of 1.0. If several goals match the same size and setting, the last one counts.
            double goal = 1.0;
            for (const VersusGoal& g : goals)
                if (g.width == m.width && g.height == m.height && g.config == m.config) goal = g.goal;
            // Below 1 means the built plugin is faster: 18.0 ms now against 20.0 ms before gives
            // 0.900. The verdict uses the full value, so a ratio of 0.9004 misses a goal of 0.90
            // although it prints as 0.900.
            const double ratio = m.beforeMs > 0 ? m.nowMs / m.beforeMs : 0.0;
            // Gives a time as a multiple of the copy floor, 12.0 ms over a floor of 0.8 ms being
            // 15.0, or a dash when there is no floor to divide by.
            auto multiple = [&](double ms) { return m.copyFloorMs > 0 ? Fmt("%.1f", ms / m.copyFloorMs) : "-"; };
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.1f", m.beforeMs) << " | "
              << Fmt("%.1f", m.nowMs) << " | " << Fmt("%.3f", ratio) << " | " << multiple(m.beforeMs) << " | "
              << multiple(m.nowMs) << " | " << Fmt("%.2f", goal) << " | " << Verdict(ratio <= goal) << " |\n";
        }
        o << "\n";
    }

    // Declared outside the block because the targets and the list of GL calls further down read
    // the same results.
    const auto& frames = rig.FrameResults();
    if (!frames.empty()) {
        o << "## Frame time\n\n";
        o << "Milliseconds per frame. frame: wall time from the start of plugMain to the end of a glFinish after "
             "it, with the GPU idle before (mean and fastest of the measured frames); x copy: the frame as a multiple "
             "of the copy floor at its size; plugMain: wall time of the "
             "call alone (no glFinish in it), split into the time inside OpenGL calls (the driver's work and its "
             "waits) and the rest, the plugin's own code; thread CPU: CPU time of the calling thread inside "
             "plugMain (the plugin's and the driver's work on that thread, without waiting).\n\n";
        o << "| size | setting | frame | x copy | fastest | plugMain | in GL calls | plugin's own | thread CPU |\n"
             "|---|---|--:|--:|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames)
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.1f", m.frameMean)
              << " | " << (m.copyFloorMs > 0 ? Fmt("%.1f", m.frameMean / m.copyFloorMs) : "-") << " | "
              << Fmt("%.1f", m.frameMin) << " | " << Fmt("%.1f", m.cpuMs) << " | "
              << Fmt("%.1f", m.glCallMs) << " | " << Fmt("%.3f", m.ownMs) << " | " << Fmt("%.2f", m.cpuThreadMs)
              << " |\n";
        o << "\n";

        o << "## GPU time per timing group\n\n";
        o << "Milliseconds per frame. Draw profiler: every draw and clear of a frame run alone between two "
             "glFinish calls and charged to its pass (programs are recognised by their GL labels); clears are "
             "the offscreen targets' clears of the main stage. Pass timer: the plugin's own time-elapsed queries "
             "(a copy loaded with FX_PASS_TIMES), read frame by frame; hist, pre and state are always empty for "
             "this effect and left out, sum is all eight groups.\n\n";
        o << "| size | setting | stab | fields | main | blit | debris | clears | sum | main share || timer: stab "
             "| fields | main | blit | debris | sum |\n";
        o << "|---|---|--:|--:|--:|--:|--:|--:|--:|--:||--:|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames) {
            // The row is built in pieces, and the order of the cells must stay in step with the
            // header above.
            o << "| " << SizeName(m.width, m.height) << " | " << m.config;
            // The indices pick stab, fields, main, blit and debris, in the order of the header.
            // Groups 2 to 4 are the ones the text above says are left out. The same list is used
            // for the pass timer, and index 5 is the main pass wherever it appears below.
            for (int g : {0, 1, 5, 6, 7}) o << " | " << Fmt("%.1f", m.drawGroups[g]);
            // The share is the main group over the whole draw profiler sum: 6.0 ms of 8.0 ms
            // prints 75%. Without a sum there is a dash, not a division by zero.
            o << " | " << Fmt("%.1f", m.drawClears) << " | " << Fmt("%.1f", m.drawSum) << " | "
              << (m.drawSum > 0 ? Fmt("%.0f%%", 100.0 * m.drawGroups[5] / m.drawSum) : "-") << " |";
            // When the pass timer gave no usable result, dashes replace its numbers, since the
            // zeros in the fields would read as measured times. The bar that starts the first cell
            // follows the one that closed the share, which makes the empty column between the two
            // halves.
            for (int g : {0, 1, 5, 6, 7}) o << " | " << (m.gpuOk ? Fmt("%.1f", m.gpu[g]) : "-");
            o << " | " << (m.gpuOk ? Fmt("%.1f", m.gpuSum) : "-") << " |\n";
        }
        o << "\n";

        o << "## Per-frame counts\n\n";
        o << "Means over the measured frames. GL calls: every OpenGL call the plugin made; lookups: "
             "glGetUniformLocation; waits: calls that wait for the GPU (glFinish, glReadPixels, query results, "
             "...); state queries: glGet*/glIs* (answered at once here, a round trip on a threaded driver); "
             "plugin allocations: heap allocations the plugin's code asked for (also through the C++ library); "
             "driver allocations: the driver's own, inside the same calls.\n\n";
        o << "| size | setting | GL calls | lookups | waits | state queries | plugin allocations | frames that "
             "allocated | driver allocations |\n|---|---|--:|--:|--:|--:|--:|--:|--:|\n";
        // The mean and the number of allocating frames are both shown because the mean hides the
        // spread: 0.50 can be five allocations in one frame of ten or one in each of five frames.
        for (const FrameMeasurement& m : frames)
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.0f", m.glCalls)
              << " | " << Fmt("%.2f", m.lookups) << " | " << Fmt("%.2f", m.waits) << " | "
              << Fmt("%.0f", m.stateQueries) << " | " << Fmt("%.2f", m.pluginAllocs) << " | "
              << m.framesWithPluginAllocs << " of " << m.frames << " | " << Fmt("%.1f", m.driverAllocs) << " |\n";
        o << "\n";

        o << "Scenes: runs of draws and clears into one framebuffer, each of which llvmpipe bins and hands to "
             "all of its rasterizer threads (a GPU: a dependent pass); then the calls that make them.\n\n";
        o << "| size | setting | scenes | framebuffer binds | program binds | draws | clears |\n"
             "|---|---|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames) {
            // Adds up the calls per frame of the entries whose name `which` accepts. Position i in
            // perEntry belongs to the entry GlEntryName(i). The predicate is a plain function
            // pointer, so the lambdas passed in can't capture anything.
            auto calls = [&m](bool (*which)(std::string_view)) {
                double n = 0;
                for (size_t i = 0; i < m.perEntry.size(); ++i)
                    if (which(GlEntryName(i))) n += m.perEntry[i];
                return n;
            };
            const double binds = calls([](std::string_view e) { return e == "glBindFramebuffer"; });
            const double programs = calls([](std::string_view e) { return e == "glUseProgram"; });
            // The prefix takes in the variants such as glDrawArrays and glDrawElementsInstanced.
            // glDrawBuffer and glDrawBuffers share it but only choose the buffers to draw into, so
            // they are excluded by name.
            const double draws = calls([](std::string_view e) { return e.substr(0, 6) == "glDraw" && e != "glDrawBuffer" && e != "glDrawBuffers"; });
            // The 13 characters of "glClearBuffer" match its typed variants such as
            // glClearBufferfv. Calls that only set a clear value, such as glClearColor, don't
            // count.
            const double clears = calls([](std::string_view e) { return e == "glClear" || e.substr(0, 13) == "glClearBuffer"; });
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.1f", m.scenes) << " | "
              << Fmt("%.1f", binds) << " | " << Fmt("%.1f", programs) << " | " << Fmt("%.1f", draws) << " | "
              << Fmt("%.1f", clears) << " |\n";
        }
        o << "\n";

        // The passes of a few frames that show where the work is; a run of
        // other benchmarks alone (--benchmark_filter) shows those of its own.
        bool anyShown = false;
        // This needs a loop of its own before the printing one: whether a frame may be skipped
        // depends on whether any frame in the whole run is on the list.
        for (const FrameMeasurement& m : frames) anyShown = anyShown || ShowsPasses(m);
        for (const FrameMeasurement& m : frames) {
            if (m.passes.empty() || (anyShown && !ShowsPasses(m))) continue;
            o << "### Passes of one frame, " << SizeName(m.width, m.height) << " " << m.config
              << " (draw profiler)\n\n| pass | ms | share |\n|---|--:|--:|\n";
            for (const FrameMeasurement::Pass& p : m.passes)
                o << "| " << p.role << " | " << Fmt("%.2f", p.ms) << " | "
                  << Fmt("%.0f%%", m.drawSum > 0 ? 100.0 * p.ms / m.drawSum : 0.0) << " |\n";
            o << "\n";
        }
    }

    // The heading is written even when nothing was measured. Each row below depends on its own
    // data, so a target that wasn't exercised is absent and doesn't show as met or missed.
    o << "## Targets\n\n| target | measured | verdict |\n|---|---|---|\n";
    {
        double allocs = 0, lookups = 0, waits = 0;
        int withAllocs = 0, measured = 0;
        for (const FrameMeasurement& m : frames) {
            // The per-frame means keep the worst setting, while the two frame counts below add up
            // over all settings.
            allocs = std::max(allocs, m.pluginAllocs);
            lookups = std::max(lookups, m.lookups);
            waits = std::max(waits, m.waits);
            withAllocs += m.framesWithPluginAllocs;
            measured += m.frames;
        }
        if (!frames.empty()) {
            // The verdict rests on the count of allocating frames, not on the printed mean: one
            // allocation in 1000 frames shows as 0.00 per frame and still misses.
            o << "| steady frames: 0 heap allocations | worst setting " << Fmt("%.2f", allocs)
              << " per frame; " << withAllocs << " of " << measured << " measured frames allocated | "
              << Verdict(withAllocs == 0) << " |\n";
            o << "| steady frames: 0 uniform-location lookups | worst setting " << Fmt("%.2f", lookups)
              << " per frame | " << Verdict(lookups == 0) << " |\n";
            o << "| steady frames: 0 calls that wait for the GPU | worst setting " << Fmt("%.2f", waits)
              << " per frame | " << Verdict(waits == 0) << " |\n";
        }
        double calls = 0;
        // Tells "no defaults frame was measured" apart from a count of zero, which would otherwise
        // pass the limit of 250. With several sizes the highest count is judged.
        bool any = false;
        for (const FrameMeasurement& m : frames)
            if (m.config == "defaults") {
                calls = std::max(calls, m.glCalls);
                any = true;
            }
        if (any)
            o << "| at most 250 GL calls per frame at the defaults | " << Fmt("%.0f", calls) << " | "
              << Verdict(calls <= 250) << " |\n";
    }
    // The row needs a main pass time above zero, as that is the divisor. A sum of 10.0 ms over a
    // main pass of 8.0 ms gives exactly 1.25, which still meets the target.
    if (const FrameMeasurement* m = Find(rig, 1920, 1080, "defaults"); m && m->drawGroups[5] > 0) {
        const double ratio = m->drawSum / m->drawGroups[5];
        o << "| whole frame at most 1.25 x main pass, 1920x1080 defaults | draw profiler: "
          << Fmt("%.1f", m->drawSum) << " ms / main " << Fmt("%.1f", m->drawGroups[5]) << " ms = "
          << Fmt("%.2f", ratio);
        // The pass timer's ratio is printed for comparison only; the verdict stays with the draw
        // profiler.
        if (m->gpuOk && m->gpu[5] > 0)
            o << "; pass timer: " << Fmt("%.1f", m->gpuSum) << " / " << Fmt("%.1f", m->gpu[5]) << " = "
              << Fmt("%.2f", m->gpuSum / m->gpu[5]);
        o << " | " << Verdict(ratio <= 1.25) << " |\n";
    }
    {
        const RatioMeasurement* side = nullptr;
        // The last matching measurement wins here, unlike in Find. Setting `a` of that measurement
        // serves as the full-scale side of the ratio.
        for (const RatioMeasurement& r : rig.RatioResults())
            if (r.width == 3840 && r.b == "render_scale_50") side = &r;
        const FrameMeasurement* full = Find(rig, 3840, 2160, "defaults");
        const FrameMeasurement* half = Find(rig, 3840, 2160, "render_scale_50");
        if (side || (full && half && full->frameMean > 0 && full->drawSum > 0)) {
            std::string measured;
            // A negative value means no ratio has been chosen yet, which no quotient of frame
            // times can be. The side by side ratio comes first because its frames alternate under
            // the same load: 3.0 ms over 10.0 ms gives 0.30 and meets 0.35.
            double verdict = -1.0;
            if (side) {
                verdict = side->bMs / side->aMs;
                measured = "side by side " + Fmt("%.1f", side->bMs) + " / " + Fmt("%.1f", side->aMs) +
                           " ms = " + Fmt("%.2f", verdict);
            }
            if (full && half && full->frameMean > 0 && full->drawSum > 0) {
                if (!measured.empty()) measured += "; ";
                measured += "separate benchmarks: wall frame " + Fmt("%.2f", half->frameMean / full->frameMean) +
                            ", draw profiler " + Fmt("%.2f", half->drawSum / full->drawSum);
                if (full->gpuOk && half->gpuOk && full->gpuSum > 0)
                    measured += ", pass timer " + Fmt("%.2f", half->gpuSum / full->gpuSum);
                // The separate benchmarks decide only when there was no side by side run;
                // otherwise their ratios are just listed after it.
                if (verdict < 0) verdict = half->frameMean / full->frameMean;
            }
            o << "| 3840x2160 at 50% at most 0.35 x full scale | " << measured << " | " << Verdict(verdict <= 0.35)
              << " |\n";
        }
    }
    o << "\n";

    // Prefers 1920x1080. If that size wasn't measured, the loop takes the first defaults frame of
    // another size, and the null test keeps later ones from replacing it.
    const FrameMeasurement* calls = Find(rig, 1920, 1080, "defaults");
    for (const FrameMeasurement& m : frames)
        if (!calls && m.config == "defaults") calls = &m;
    if (const FrameMeasurement* m = calls; m && !m->perEntry.empty()) {
        o << "## GL calls of one frame, " << SizeName(m->width, m->height)
          << " defaults\n\n| entry | calls |\n|---|--:|\n";
        // The count comes first in the pair as the sort key, and entries that were never called
        // are dropped. Entries with equal counts may come out in any order, because std::sort
        // isn't stable.
        std::vector<std::pair<double, std::string>> rows;
        for (size_t i = 0; i < m->perEntry.size(); ++i)
            if (m->perEntry[i] > 0) rows.push_back({m->perEntry[i], GlEntryName(i)});
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [n, name] : rows) o << "| " << name << " | " << Fmt("%.1f", n) << " |\n";
        o << "\n";
    }

    // These call stacks don't come from the rig's results, so the table can't tell which size or
    // setting an allocation belongs to.
    const std::vector<AllocSite> sites = PluginAllocSites();
    if (!sites.empty()) {
        o << "## Where steady frames allocated\n\n| allocations | call stack in the plugin (innermost first) |\n"
             "|--:|---|\n";
        for (const AllocSite& s : sites) o << "| " << s.count << " | " << s.where << " |\n";
        o << "\n";
    }
    return o.str();
}

}  // namespace vyrbench
