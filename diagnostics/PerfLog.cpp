#include "diagnostics/PerfLog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/ffgl/PluginInfo.h"
#include "platform/gl/Gl.h"
#include "platform/os/Platform.h"

namespace vyr::diag {

namespace {

// A steady clock: a change of the wall clock must not stretch or shrink a
// window or a frame time.
int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
PerfNowFn g_now = &SteadyNow;

double NowSeconds() { return double(g_now()) / 1e9; }

// The switch shared by every instance: one file-system scan serves them all.
struct PerfSwitch {
    bool on = false;
    std::string folder;
    double nextScanTime = 0.0;
};
PerfSwitch g_switch;

std::vector<std::string> g_folders;
std::vector<std::string> g_markers;  // folder + "perf_on", made with the list so a scan builds no strings
bool g_documentsAsked = false;
std::string g_documents;

const double kCheckInterval = 3.0;  // seconds between looks at the switch
const double kLogInterval = 5.0;    // seconds per logged window
// A scan scheduled further ahead than this means the clock went backwards (or
// a test reset it); waiting for it would leave the switch stuck.
const double kScanHorizon = 10.0;

void Scan(double now) {
    g_switch.nextScanTime = now + kCheckInterval;
    g_switch.on = os::HasEnv("FX_PERF");
    g_switch.folder.clear();
    const std::vector<std::string>& folders = PerfFolders();
    bool marker = false;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (os::FileExists(g_markers[i])) {
            g_switch.on = true;
            g_switch.folder = folders[i];
            marker = true;
            break;
        }
    }
    // Switched on by the environment only: the first candidate is the most
    // likely to exist. With no candidate at all the folder stays empty, which
    // puts the log in the host's current directory.
    if (g_switch.on && !marker && !folders.empty()) g_switch.folder = folders.front();
}

void ResetWindow(PerfState& s, double now) {
    s.cpuTotal = s.cpuMax = s.gpuTotal = s.gpuMax = 0.0;
    s.cpuCount = s.gpuCount = 0;
    s.nextLogTime = now + kLogInterval;
    s.windowStart = now;
}

std::FILE* OpenForAppend(const std::string& path) {
#if defined(_WIN32)
    return _wfopen(os::Utf8ToWide(path).c_str(), L"ab");
#else
    return std::fopen(path.c_str(), "ab");
#endif
}

void LocalTimeText(char (&buffer)[32]) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) buffer[0] = '\0';
}

void WriteLine(const PerfState& s, double now, int width, int height, double scale) {
    char stamp[32];
    LocalTimeText(stamp);

    // The record's name field is 16 characters and not terminated when full.
    char name[17] = {};
    if (const CFFGLPluginInfo* info = GetRegisteredPluginInfo())
        std::memcpy(name, info->GetPluginInfo()->PluginName, 16);

    const double elapsed = now - s.windowStart;
    const double fps = double(s.cpuCount) / (elapsed > 0.001 ? elapsed : 0.001);
    const double cpuAverage = s.cpuTotal / double(s.cpuCount > 0 ? s.cpuCount : 1);
    const double gpuAverage = s.gpuCount > 0 ? s.gpuTotal / double(s.gpuCount) : -1.0;

    std::FILE* file = OpenForAppend(s.folder + "perf.log");
    if (!file) return;  // costs the line; logging must never disturb the show
    std::fprintf(file,
                 "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                 stamp, name, width, height, scale * 100.0, fps, gpuAverage, s.gpuMax, cpuAverage, s.cpuMax);
    std::fclose(file);
}

}  // namespace

const std::vector<std::string>& PerfFolders() {
    if (!g_folders.empty()) return g_folders;
    if (!g_documentsAsked) {
        g_documentsAsked = true;
        g_documents = os::ShellDocumentsFolder();
    }
    const std::string sub = std::string("VyrFX") + os::kPathSeparator;
    if (!g_documents.empty()) g_folders.push_back(g_documents + os::kPathSeparator + sub);
    for (const std::string& documents : os::EnvironmentDocumentsFolders())
        g_folders.push_back(documents + os::kPathSeparator + sub);
    g_markers.clear();
    for (const std::string& folder : g_folders) g_markers.push_back(folder + "perf_on");
    return g_folders;
}

bool PerfSwitchOn() { return g_switch.on; }
const std::string& PerfSwitchFolder() { return g_switch.folder; }

void PerfFrameBegin(PerfState& s) {
    const double now = NowSeconds();
    if (now >= s.nextCheckTime) {
        s.nextCheckTime = now + kCheckInterval;
        if (now >= g_switch.nextScanTime || g_switch.nextScanTime > now + kScanHorizon) Scan(now);
        s.folder = g_switch.folder;
        if (!g_switch.on) {
            s.on = false;
            return;
        }
        if (!s.on) {
            // Switching on starts a fresh window.
            ResetWindow(s, now);
            s.on = true;
        }
    } else if (!s.on) {
        return;
    }

    s.frameStart = now;

    if (!s.queriesMade) {
        glGenQueries(8, s.queries);
        s.queriesMade = true;
        for (bool& p : s.pending) p = false;
        s.slot = 0;
    }

    // Collect whatever earlier frames the GPU has finished; never wait.
    for (int k = 0; k < 4; ++k) {
        if (!s.pending[k]) continue;
        GLint available = 0;
        glGetQueryObjectiv(s.queries[2 * k + 1], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) continue;
        GLuint64 start = 0, end = 0;
        glGetQueryObjectui64v(s.queries[2 * k], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(s.queries[2 * k + 1], GL_QUERY_RESULT, &end);
        s.pending[k] = false;
        if (end > start) {
            const double ms = double(end - start) / 1e6;
            s.gpuTotal += ms;
            s.gpuCount += 1;
            if (ms > s.gpuMax) s.gpuMax = ms;
        }
    }

    // All four slots still in flight: this frame goes untimed on the GPU
    // rather than stalling.
    if (s.pending[s.slot]) return;
    glQueryCounter(s.queries[2 * s.slot], GL_TIMESTAMP);
}

void PerfFrameEnd(PerfState& s, int viewportWidth, int viewportHeight, double renderScale) {
    if (!s.on) return;
    const double now = NowSeconds();

    if (s.queriesMade && !s.pending[s.slot]) {
        glQueryCounter(s.queries[2 * s.slot + 1], GL_TIMESTAMP);
        s.pending[s.slot] = true;
        s.slot = (s.slot + 1) % 4;
    }

    const double cpuMs = (now - s.frameStart) * 1000.0;
    s.cpuCount += 1;
    s.cpuTotal += cpuMs;
    if (cpuMs > s.cpuMax) s.cpuMax = cpuMs;

    if (now >= s.nextLogTime) {
        WriteLine(s, now, viewportWidth, viewportHeight, renderScale);
        ResetWindow(s, now);  // also when the file could not be opened
    }
}

void PerfRelease(PerfState& s) {
    if (s.queriesMade) glDeleteQueries(8, s.queries);
    for (unsigned int& q : s.queries) q = 0;
    s.queriesMade = false;
    for (bool& p : s.pending) p = false;
}

void SetPerfNowForTesting(PerfNowFn now) { g_now = now ? now : &SteadyNow; }

void ResetPerfSwitchForTesting() {
    g_switch = PerfSwitch();
    g_folders.clear();
    g_markers.clear();
    g_documentsAsked = false;
    g_documents.clear();
}

}  // namespace vyr::diag
