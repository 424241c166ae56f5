#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/PerfLog.h"
#include "platform/ffgl/FFGLTypes.h"
#include "platform/ffgl/PluginInfo.h"
#include "platform/gl/Gl.h"
#include "platform/os/Platform.h"
#include "support/GlTestEnv.h"

namespace {

namespace fs = std::filesystem;
using vyr::diag::PerfFrameBegin;
using vyr::diag::PerfFrameEnd;
using vyr::diag::PerfState;

int64_t g_fakeNow = 0;
int64_t FakeNow() { return g_fakeNow; }

const int64_t kMs = 1'000'000;
const int64_t kSecond = 1'000'000'000;

void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());  // an empty value removes the variable there
#else
    setenv(name, value.c_str(), 1);
#endif
}

void UnsetEnv(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// Restores an environment variable to what it was when the guard was made.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (had_) value_ = v;
    }
    ~EnvGuard() {
        if (had_)
            SetEnv(name_, value_);
        else
            UnsetEnv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// Restores the working directory.
class CwdGuard {
public:
    CwdGuard() : previous_(fs::current_path()) {}
    ~CwdGuard() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }

private:
    fs::path previous_;
};

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A folder as the log names it: with a trailing separator.
std::string AsFolder(const fs::path& p) { return p.string() + vyr::os::kPathSeparator; }

// The candidates come from the environment: on Linux the XDG documents folder
// (when named) and HOME's Documents; on Windows the shell's documents folder
// (which a test cannot move), then OneDrive's, USERPROFILE's and PUBLIC's.
#if defined(_WIN32)
const char* const kEarlyVar = "OneDrive";
const char* const kHomeVar = "USERPROFILE";
const char* const kOtherVars[] = {"PUBLIC", "FX_PERF"};
#else
const char* const kEarlyVar = "XDG_DOCUMENTS_DIR";
const char* const kHomeVar = "HOME";
const char* const kOtherVars[] = {"XDG_CONFIG_HOME", "FX_PERF"};
#endif

// Tests of the Linux candidate rules, or of logging to the first candidate
// (on Windows that is the shell's real documents folder).
#if defined(_WIN32)
#define VYR_LINUX_CANDIDATES_ONLY() GTEST_SKIP() << "uses the Linux documents candidates"
#else
#define VYR_LINUX_CANDIDATES_ONLY() \
    do {                            \
    } while (0)
#endif

class PerfLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context first, so that the driver never sees the temporary home.
        VYR_REQUIRE_GL();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("vyr_perflog_" + std::to_string(random()));
            if (fs::create_directory(candidate)) root_ = candidate;
        }
        ASSERT_FALSE(root_.empty());
        home_ = root_ / "home";
        early_ = root_ / "early";
        fs::create_directories(home_);
        SetEnv(kHomeVar, home_.string());
        UnsetEnv(kEarlyVar);
        for (const char* name : kOtherVars) UnsetEnv(name);
        g_fakeNow = 1000 * kSecond;
        vyr::diag::SetPerfNowForTesting(&FakeNow);
        vyr::diag::ResetPerfSwitchForTesting();
    }

    void TearDown() override {
        for (PerfState* s : {&a_, &b_}) vyr::diag::PerfRelease(*s);
        vyr::diag::SetPerfNowForTesting(nullptr);
        vyr::diag::ResetPerfSwitchForTesting();
        if (!root_.empty()) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
    }

    // One render call: Begin, cpu of work, End. The caller moves the clock on
    // to the next frame.
    void Frame(PerfState& s, int w, int h, double scale, int64_t cpu = 2 * kMs) {
        PerfFrameBegin(s);
        g_fakeNow += cpu;
        PerfFrameEnd(s, w, h, scale);
    }

    // A candidate before the home one, named through kEarlyVar.
    void UseEarlyCandidate() { SetEnv(kEarlyVar, early_.string()); }
#if defined(_WIN32)
    fs::path EarlyFolder() const { return early_ / "Documents" / "VyrFX"; }
#else
    fs::path EarlyFolder() const { return early_ / "VyrFX"; }
#endif
    fs::path HomeFolder() const { return home_ / "Documents" / "VyrFX"; }

    // Switches logging on with the marker in the home candidate, which works
    // the same on every system.
    void MarkerInHome() {
        fs::create_directories(HomeFolder());
        std::ofstream(HomeFolder() / "perf_on").close();
    }

    EnvGuard homeGuard_{kHomeVar};
    EnvGuard earlyGuard_{kEarlyVar};
    EnvGuard otherGuard0_{kOtherVars[0]};
    EnvGuard otherGuard1_{kOtherVars[1]};
    fs::path root_, home_, early_;
    PerfState a_, b_;
};

#if !defined(_WIN32)
TEST_F(PerfLogTest, CandidatesAreTheDocumentsFoldersVyrFxSubFolders) {
    SetEnv("XDG_DOCUMENTS_DIR", early_.string() + "/");
    const std::vector<std::string> expected = {early_.string() + "/VyrFX/", home_.string() + "/Documents/VyrFX/"};
    EXPECT_EQ(vyr::diag::PerfFolders(), expected);
    // Nothing is created.
    EXPECT_FALSE(fs::exists(EarlyFolder()));
    EXPECT_FALSE(fs::exists(HomeFolder()));
}

TEST_F(PerfLogTest, TheUserDirsFileNamesTheDocumentsFolder) {
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    const std::vector<std::string> expected = {home_.string() + "/Docs/VyrFX/",
                                               home_.string() + "/Documents/VyrFX/"};
    EXPECT_EQ(vyr::diag::PerfFolders(), expected);
}

TEST_F(PerfLogTest, WithoutHomeOrDocumentsThereIsNoCandidate) {
    UnsetEnv("HOME");
    EXPECT_TRUE(vyr::diag::PerfFolders().empty());
}
#else
TEST_F(PerfLogTest, CandidatesAreTheDocumentsFoldersVyrFxSubFolders) {
    SetEnv("OneDrive", early_.string());
    SetEnv("PUBLIC", (root_ / "public").string());
    std::vector<std::string> expected = {early_.string() + "\\Documents\\VyrFX\\",
                                         home_.string() + "\\Documents\\VyrFX\\",
                                         (root_ / "public").string() + "\\Documents\\VyrFX\\"};
    const std::string shell = vyr::os::ShellDocumentsFolder();
    if (!shell.empty()) expected.insert(expected.begin(), shell + "\\VyrFX\\");
    EXPECT_EQ(vyr::diag::PerfFolders(), expected);
}
#endif

TEST_F(PerfLogTest, OffCostsNoQueryAndWritesNothing) {
    fs::create_directories(HomeFolder());
    for (int i = 0; i < 200; ++i) {
        Frame(a_, 1920, 1080, 1.0);
        g_fakeNow += 98 * kMs;
    }
    EXPECT_FALSE(a_.on);
    EXPECT_FALSE(a_.queriesMade);
    EXPECT_FALSE(vyr::diag::PerfSwitchOn());
    EXPECT_FALSE(fs::exists(HomeFolder() / "perf.log"));
}

TEST_F(PerfLogTest, EmptyFxPerfLogsToTheFirstCandidate) {
    VYR_LINUX_CANDIDATES_ONLY();
    UseEarlyCandidate();
    SetEnv("FX_PERF", "");  // set, even if empty
    fs::create_directories(EarlyFolder());
    fs::create_directories(HomeFolder());
    // 6 s at 10 frames per second: switching on opens a window, one line after 5 s.
    for (int i = 0; i < 60; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    EXPECT_TRUE(a_.on);
    EXPECT_EQ(vyr::diag::PerfSwitchFolder(), AsFolder(EarlyFolder()));
    EXPECT_EQ(ReadLines(EarlyFolder() / "perf.log").size(), 1u);
    EXPECT_FALSE(fs::exists(HomeFolder() / "perf.log"));
}

TEST_F(PerfLogTest, AMarkerInALaterCandidateWins) {
    UseEarlyCandidate();
    fs::create_directories(EarlyFolder());
    MarkerInHome();
    for (int i = 0; i < 60; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    EXPECT_TRUE(a_.on);
    EXPECT_EQ(a_.folder, AsFolder(HomeFolder()));
    EXPECT_EQ(ReadLines(HomeFolder() / "perf.log").size(), 1u);
    EXPECT_FALSE(fs::exists(EarlyFolder() / "perf.log"));

    // With FX_PERF set too, the marker still decides the folder.
    SetEnv("FX_PERF", "1");
    for (int i = 0; i < 60; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    EXPECT_EQ(a_.folder, AsFolder(HomeFolder()));
    EXPECT_FALSE(fs::exists(EarlyFolder() / "perf.log"));
}

TEST_F(PerfLogTest, WithNoCandidateTheLogGoesToTheCurrentDirectory) {
    VYR_LINUX_CANDIDATES_ONLY();
    UnsetEnv(kHomeVar);
    SetEnv("FX_PERF", "1");
    {
        CwdGuard cwd;
        fs::current_path(root_);
        Frame(a_, 640, 480, 1.0);
        g_fakeNow += 5 * kSecond;
        Frame(a_, 640, 480, 1.0);
    }
    EXPECT_EQ(vyr::diag::PerfSwitchFolder(), "");
    EXPECT_EQ(ReadLines(root_ / "perf.log").size(), 1u);
}

TEST_F(PerfLogTest, RemovingTheSwitchStopsTheLinesWithinTwoChecks) {
    MarkerInHome();
    const fs::path log = HomeFolder() / "perf.log";
    for (int i = 0; i < 120; ++i) {  // 12 s: two lines
        Frame(a_, 800, 600, 1.0);
        g_fakeNow += 98 * kMs;
    }
    ASSERT_TRUE(a_.on);
    EXPECT_EQ(ReadLines(log).size(), 2u);

    fs::remove(HomeFolder() / "perf_on");
    const int64_t removedAt = g_fakeNow;
    int64_t offAt = -1;
    for (int i = 0; i < 300; ++i) {  // 30 s
        Frame(a_, 800, 600, 1.0);
        if (!a_.on && offAt < 0) offAt = g_fakeNow;
        if (offAt >= 0) {
            EXPECT_FALSE(a_.on) << "switched on again without a switch";
        }
        g_fakeNow += 98 * kMs;
    }
    ASSERT_GE(offAt, 0) << "logging never stopped";
    EXPECT_LE(offAt - removedAt, 6 * kSecond);
    // At most one more line (a window that ended before a check noticed).
    EXPECT_LE(ReadLines(log).size(), 3u);
}

TEST_F(PerfLogTest, OneScanServesEveryInstanceForThreeSeconds) {
    SetEnv("FX_PERF", "1");
    Frame(a_, 800, 600, 1.0);  // scans: on
    EXPECT_TRUE(a_.on);
    UnsetEnv("FX_PERF");
    g_fakeNow += 1 * kSecond;
    Frame(b_, 800, 600, 1.0);  // its first check, but the scan is not due yet
    EXPECT_TRUE(b_.on);
    g_fakeNow += 2 * kSecond;
    Frame(a_, 800, 600, 1.0);  // 3 s after the scan: scans again, now off
    EXPECT_FALSE(a_.on);
    EXPECT_FALSE(vyr::diag::PerfSwitchOn());
}

TEST_F(PerfLogTest, AScanFarInTheFutureIsNotWaitedFor) {
    SetEnv("FX_PERF", "1");
    Frame(a_, 800, 600, 1.0);
    EXPECT_TRUE(vyr::diag::PerfSwitchOn());
    UnsetEnv("FX_PERF");
    // The clock goes back a minute; a new instance must still see the switch
    // change at its first check.
    g_fakeNow -= 60 * kSecond;
    Frame(b_, 800, 600, 1.0);
    EXPECT_FALSE(b_.on);
    EXPECT_FALSE(vyr::diag::PerfSwitchOn());
}

TEST_F(PerfLogTest, TwoInstancesInterleaveTheirOwnLinesInOneFile) {
    MarkerInHome();
    for (int i = 0; i < 110; ++i) {  // 11 s: two lines each
        Frame(a_, 1920, 1080, 1.0);
        Frame(b_, 640, 360, 0.5);
        g_fakeNow += 97 * kMs;  // no window ends exactly on a frame
    }
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_NE(lines[i].find(" 1920x1080  scale 100%"), std::string::npos) << lines[i];
        } else {
            EXPECT_NE(lines[i].find("  640x360   scale  50%"), std::string::npos) << lines[i];
        }
    }
}

TEST_F(PerfLogTest, AMissingFolderCostsTheLineAndRestartsTheWindow) {
    VYR_LINUX_CANDIDATES_ONLY();
    SetEnv("FX_PERF", "1");
    // The only candidate's VyrFX folder does not exist.
    for (int i = 0; i < 51; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    // The line was due at 5 s: dropped, and the window started again then.
    EXPECT_FALSE(fs::exists(HomeFolder()));
    EXPECT_TRUE(a_.on);
    EXPECT_LT(a_.cpuCount, 5);
    EXPECT_GT(a_.windowStart, 1004.9);
    EXPECT_DOUBLE_EQ(a_.nextLogTime, a_.windowStart + 5.0);
}

TEST_F(PerfLogTest, ALogThatCannotBeOpenedCostsTheLineAndRestartsTheWindow) {
    MarkerInHome();
    // A folder where the log file should be: the append cannot open it.
    fs::create_directories(HomeFolder() / "perf.log");
    for (int i = 0; i < 51; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    EXPECT_TRUE(a_.on);
    EXPECT_LT(a_.cpuCount, 5);
    EXPECT_GT(a_.windowStart, 1004.9);
    EXPECT_DOUBLE_EQ(a_.nextLogTime, a_.windowStart + 5.0);

    // Once it can be opened, the next window is written, counted from its own
    // start only (about 10 frames per second).
    fs::remove(HomeFolder() / "perf.log");
    for (int i = 0; i < 55; ++i) {
        Frame(a_, 1280, 720, 1.0);
        g_fakeNow += 98 * kMs;
    }
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"(  ([ 0-9.]{5}) fps  )"))) << lines[0];
    EXPECT_NEAR(std::stod(m[1].str()), 10.0, 0.35) << lines[0];
}

TEST_F(PerfLogTest, TheLineHasTheHostViewportAndTheScaleAsAWholePercentage) {
    MarkerInHome();
    // One frame every 250 ms, each 2 ms on the CPU; the window closes with the
    // frame that ends 5.002 s after it opened: 21 frames.
    for (int i = 0; i < 21; ++i) {
        Frame(a_, 1920, 1080, 0.75, 2 * kMs);
        g_fakeNow += 248 * kMs;
    }
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    const std::regex format(
        // name padded to 16, two spaces, width right-aligned in 5, height left-aligned in 5
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Vyr Brush       )" R"(   1920x1080  scale  75%    4\.2 fps  )"
        R"(gpu ([ \-0-9.]{6}) ms \(max ([ 0-9.]{6})\)  cpu  2\.00 ms \(max  2\.00\)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
}

TEST_F(PerfLogTest, AWindowWithoutGpuSamplesReportsMinusOne) {
    MarkerInHome();
    // A single frame that spans the whole window: its timestamps are only
    // read by the next frame, so the window has no GPU sample.
    PerfFrameBegin(a_);
    g_fakeNow += 5 * kSecond;
    PerfFrameEnd(a_, 1024, 768, 1.0);
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("    0.2 fps  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)"),
              std::string::npos)
        << lines[0];
}

TEST_F(PerfLogTest, GpuTimesAreCollectedOnceTheGpuHasThem) {
    MarkerInHome();
    vyrhost::HostFramebuffer fb(256, 256);
    for (int i = 0; i < 60; ++i) {
        PerfFrameBegin(a_);
        fb.clear(0.2f, 0.4f, 0.6f, 1.0f);  // some GPU work inside the frame
        g_fakeNow += 2 * kMs;
        PerfFrameEnd(a_, 256, 256, 1.0);
        glFinish();
        g_fakeNow += 98 * kMs;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"(gpu ([ \-0-9.]{6}) ms \(max ([ 0-9.]{6})\))")))
        << lines[0];
    const double average = std::stod(m[1].str());
    const double max = std::stod(m[2].str());
    EXPECT_GE(average, 0.0) << lines[0];
    EXPECT_GE(max, average) << lines[0];
}

TEST_F(PerfLogTest, ReleaseDeletesTheQueriesAndKeepsTheCounters) {
    MarkerInHome();
    Frame(a_, 320, 240, 1.0);
    ASSERT_TRUE(a_.queriesMade);
    // The pair just issued is in flight; the next frame uses the next slot.
    EXPECT_TRUE(a_.pending[0]);
    EXPECT_EQ(a_.slot, 1);
    Frame(a_, 320, 240, 1.0);
    EXPECT_EQ(a_.slot, 2);
    const unsigned int first = a_.queries[0];
    const int count = a_.cpuCount;
    const int slot = a_.slot;
    vyr::diag::PerfRelease(a_);
    EXPECT_FALSE(a_.queriesMade);
    EXPECT_FALSE(glIsQuery(first));
    for (bool p : a_.pending) EXPECT_FALSE(p);
    EXPECT_TRUE(a_.on);
    EXPECT_EQ(a_.cpuCount, count);
    EXPECT_EQ(a_.slot, slot);
    Frame(a_, 320, 240, 1.0);  // a later frame makes new ones
    EXPECT_TRUE(a_.queriesMade);
    EXPECT_EQ(a_.slot, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The record's name field is 16 characters, not terminated when full.
TEST_F(PerfLogTest, TheNameIsAtMostSixteenCharactersAndEmptyWhenBlank) {
    MarkerInHome();
    {
        CFFGLPluginInfo longName(nullptr, "ABCD", "Sixteen_chars_xyTAIL", 2, 1, 1, 0, FF_EFFECT, "", "");
        Frame(a_, 100, 100, 1.0);
        g_fakeNow += 5 * kSecond;
        Frame(a_, 100, 100, 1.0);
    }
    {
        CFFGLPluginInfo blank(nullptr, "ABCD", "", 2, 1, 1, 0, FF_EFFECT, "", "");
        g_fakeNow += 5 * kSecond;
        Frame(a_, 100, 100, 1.0);
    }
    const std::vector<std::string> lines = ReadLines(HomeFolder() / "perf.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19, 29), "  Sixteen_chars_xy    100x100") << lines[0];
    EXPECT_EQ(lines[1].substr(19, 29), std::string(2 + 16 + 4, ' ') + "100x100") << lines[1];
}

}  // namespace
