/*
 * Checks the timer that measures the GPU time of a frame's pass groups and prints a line of
 * averages after thirty render calls. The timer's state belongs to the process, not to an
 * instance, so the fixture resets it around each test and points its output at a temporary stream.
 * Most tests imitate a frame by beginning the groups in order and then asking for the report; one
 * drives a real plugin instance instead. They read the result in two ways: the text in the stream,
 * and a snapshot of counters, totals and query names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/PassTimer.h"
#include "platform/gl/Gl.h"
#include "platform/os/Platform.h"
#include "platform/gl/ProgramRegistry.h"
#include "support/GlTestEnv.h"
#include "support/InProcessRig.h"

namespace {

using vyr::diag::PassTimerBegin;
using vyr::diag::PassTimerReport;

// Everything written to the stream so far.
std::string Contents(std::FILE* f) {
    // The stream is both written and read. C requires a flush or a seek between the two
    // directions, and the flush also makes the position below cover buffered text.
    std::fflush(f);
    const long end = std::ftell(f);
    // ftell gives -1 on failure, which is treated like an empty stream.
    std::string text(size_t(end > 0 ? end : 0), '\0');
    std::rewind(f);
    // A short read shrinks the string to what really arrived, so no padding zeros end up in a
    // comparison.
    if (!text.empty()) text.resize(std::fread(&text[0], 1, text.size(), f));
    // Back to the end, so that the timer's next line is appended; the seek also allows writing
    // again after the read.
    std::fseek(f, 0, SEEK_END);
    return text;
}

// Only finished lines count: text after the last newline is dropped, so "a\nb" gives just "a".
std::vector<std::string> Lines(std::FILE* f) {
    std::vector<std::string> lines;
    const std::string text = Contents(f);
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// One render call as the frame runs it: every group begun in order, the
// report at the end. Optional GPU work goes into the "main" group.
void RenderCall(vyrhost::HostFramebuffer* fb = nullptr) {
    for (int k = 0; k < vyr::diag::kPassGroupCount; ++k) {
        PassTimerBegin(k);
        if (fb && k == vyr::diag::kPassMain) fb->clear(0.1f, 0.2f, 0.3f, 1.0f);
    }
    PassTimerReport();
}

// Gives a test a fresh timer writing to its own stream, and undoes the overrides afterwards
// because they would otherwise reach later tests.
class PassTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        vyr::diag::ResetPassTimerForTesting();
        vyr::diag::SetPassTimerOutputForTesting(out_);
    }
    void TearDown() override {
        // TearDown also runs for tests that had no context. The reset can delete queries, which
        // needs GL, so it is left out then.
        if (vyrtest::SharedContext()) vyr::diag::ResetPassTimerForTesting();
        vyr::diag::SetPassTimerForTesting(-1);
        // The timer lets go of the stream before it is closed, so that no later report can write
        // to a closed file.
        vyr::diag::SetPassTimerOutputForTesting(nullptr);
        if (out_) std::fclose(out_);
    }
    std::FILE* out_ = nullptr;
};

TEST_F(PassTimerTest, FollowsTheEnvironmentReadAtLoad) {
    // -1 withdraws the override, so the answer comes from the environment again; 0 and 1 force the
    // timer off and on.
    vyr::diag::SetPassTimerForTesting(-1);
    EXPECT_EQ(vyr::diag::PassTimerOn(), vyr::os::HasEnv("FX_PASS_TIMES"));
}

// No context is needed: with the timer off not a single GL call may happen.
TEST_F(PassTimerTest, OffMakesNoQueryAndPrintsNothing) {
    vyr::diag::SetPassTimerForTesting(0);
    // Ninety calls would be due three lines if the timer were on. No framebuffer is passed, since
    // its clear would itself be a GL call.
    for (int i = 0; i < 90; ++i) RenderCall();
    const vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
    EXPECT_FALSE(s.on);
    EXPECT_FALSE(s.queriesMade);
    EXPECT_EQ(s.calls, 0);
    EXPECT_EQ(s.current, -1);
    EXPECT_EQ(Contents(out_), "");
}

TEST_F(PassTimerTest, TheRehearsalsFramesAreNotTimedAndTheFirstLineFollowsThirtyShowFrames) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    // An instance that rehearses when it is made, as on a driver that
    // compiles at the first draw: its draws and its whole frame are no show
    // frames.
    vyr::gl::IgnoreParallelCompileForTesting(true);
    FXBase::RehearseForTesting(1);
    {
        // Both overrides must be in place before the rig is made, as the rehearsal happens during
        // its construction. They are withdrawn before the first ASSERT, which could leave the test
        // early.
        vyrtest::InProcessRig rig(64, 36);
        vyr::gl::IgnoreParallelCompileForTesting(false);
        FXBase::RehearseForTesting(-1);
        ASSERT_TRUE(rig.ok());
        ASSERT_TRUE(rig.fx().Rehearsed());
        vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
        EXPECT_FALSE(s.queriesMade);
        EXPECT_EQ(s.calls, 0);
        vyrhost::InputTexture input(64, 36);
        // If rehearsal frames counted, the line would already appear within these 29 frames.
        for (int i = 0; i < 29; ++i) ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        EXPECT_EQ(Contents(out_), "");
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        EXPECT_EQ(Lines(out_).size(), 1u);
        s = vyr::diag::PassTimerStateForTesting();
        EXPECT_TRUE(s.queriesMade);
    }
    vyr::gl::IgnoreParallelCompileForTesting(false);
    FXBase::RehearseForTesting(-1);
}

TEST_F(PassTimerTest, TheFirstLineFollowsTheThirtiethCallAndThenEveryThirty) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    for (int call = 1; call <= 95; ++call) {
        RenderCall();
        // Integer division gives the lines due: 0 after call 29, 1 after calls 30 to 59, 3 after
        // call 95.
        EXPECT_EQ(Lines(out_).size(), size_t(call / 30)) << "after call " << call;
    }
    const vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
    EXPECT_TRUE(s.queriesMade);
    // The call count runs on across printed lines; only the totals start again.
    EXPECT_EQ(s.calls, 95);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PassTimerTest, TheLineCarriesEveryGroupsAverageInOrder) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    vyrhost::HostFramebuffer fb(512, 512);
    for (int i = 0; i < 30; ++i) RenderCall(&fb);
    const std::vector<std::string> lines = Lines(out_);
    ASSERT_EQ(lines.size(), 1u);
    double t[8];
    char rest = 0;
    // The final %c must find nothing: eight conversions mean the line ends with the debris number,
    // while even a trailing space would make it nine.
    ASSERT_EQ(std::sscanf(lines[0].c_str(),
                          "passes ms: stab %lf fields %lf hist %lf pre %lf state %lf main %lf blit %lf debris %lf%c",
                          &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &rest),
              8)
        << lines[0];
    for (double v : t) EXPECT_GE(v, 0.0) << lines[0];
    // Three decimals each.
    EXPECT_NE(lines[0].find("debris "), std::string::npos);
    // 7 is the length of "debris ". For "0.125" the size is 5 and the point is at 1, so 5 - 1 - 1
    // = 3 decimals.
    const std::string debris = lines[0].substr(lines[0].find("debris ") + 7);
    ASSERT_NE(debris.find('.'), std::string::npos);
    EXPECT_EQ(debris.size() - debris.find('.') - 1, 3u) << lines[0];
    // The totals start again after the line.
    const vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
    for (double v : s.totals) EXPECT_EQ(v, 0.0);
    for (bool p : s.pending) EXPECT_FALSE(p);
    EXPECT_EQ(s.current, -1);
}

// No later group begins after debris, so the report has to end its query before reading it.
TEST_F(PassTimerTest, ADebrisGroupEndedByTheReportStillCounts) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    RenderCall();
    // Debris was begun and immediately ended by the report, and read.
    const vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
    EXPECT_FALSE(s.pending[vyr::diag::kPassDebris]);
    EXPECT_GE(s.totals[vyr::diag::kPassDebris], 0.0);
    // Starts at 1 because one call was made above: 1 + 29 = 30.
    for (int i = 1; i < 30; ++i) RenderCall();
    const std::vector<std::string> lines = Lines(out_);
    ASSERT_EQ(lines.size(), 1u);
    double debris = -1.0;
    const size_t at = lines[0].find(" debris ");
    ASSERT_NE(at, std::string::npos) << lines[0];
    ASSERT_EQ(std::sscanf(lines[0].c_str() + at, " debris %lf", &debris), 1);
    EXPECT_GE(debris, 0.0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PassTimerTest, RenderCallsOfTwoInstancesCountTowardsTheSameThirty) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    vyrhost::HostFramebuffer fb(64, 64);
    // 15 rounds of two calls make 30, hence one line. The next 14 rounds reach 58, the single call
    // 59, and the last one 60, which brings the second line.
    for (int i = 0; i < 15; ++i) {
        RenderCall(&fb);  // one instance draws
        RenderCall();     // the other has nothing in its groups
    }
    EXPECT_EQ(Lines(out_).size(), 1u);
    for (int i = 0; i < 14; ++i) {
        RenderCall(&fb);
        RenderCall();
    }
    RenderCall(&fb);
    EXPECT_EQ(Lines(out_).size(), 1u);
    RenderCall();
    EXPECT_EQ(Lines(out_).size(), 2u);
}

TEST_F(PassTimerTest, AGroupBegunTwiceEndsTheRunningQueryFirst) {
    VYR_REQUIRE_GL();
    vyr::diag::SetPassTimerForTesting(1);
    // Skipped groups measure almost nothing, and a host that repeats a group
    // must not nest time-elapsed queries.
    PassTimerBegin(vyr::diag::kPassStab);
    // OpenGL allows one active time-elapsed query at a time; beginning another raises an error,
    // which the glGetError check below would catch.
    PassTimerBegin(vyr::diag::kPassFields);
    PassTimerBegin(vyr::diag::kPassFields);
    EXPECT_EQ(vyr::diag::PassTimerStateForTesting().current, vyr::diag::kPassFields);
    PassTimerReport();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const vyr::diag::PassTimerSnapshot s = vyr::diag::PassTimerStateForTesting();
    // The report counts a call even when only some groups were begun.
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.current, -1);
    EXPECT_FALSE(s.pending[vyr::diag::kPassMain]);  // never begun, never read
}

TEST_F(PassTimerTest, AChangeOfContextMakesQueriesInTheNewContext) {
    vyrhost::GlContext* shared = vyrtest::SharedContext();
    if (!shared) GTEST_SKIP() << "no OpenGL context";
    vyrhost::GlContext other;  // made current by its constructor
    if (!other.ok()) GTEST_SKIP() << other.error();
    vyr::diag::SetPassTimerForTesting(1);

    // Making the second context left it current, so the shared one has to be chosen explicitly
    // before the first call.
    ASSERT_TRUE(shared->makeCurrent());
    RenderCall();
    const vyr::diag::PassTimerSnapshot first = vyr::diag::PassTimerStateForTesting();
    EXPECT_EQ(first.context, shared->handle());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(other.makeCurrent());
    RenderCall();
    const vyr::diag::PassTimerSnapshot second = vyr::diag::PassTimerStateForTesting();
    EXPECT_EQ(second.context, other.handle());
    // Query objects are not shared between contexts and their numbers may coincide, so glIsQuery
    // is asked while this context is current.
    for (unsigned int q : second.queries) EXPECT_TRUE(glIsQuery(q)) << "query " << q << " is not this context's";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Back in the first context: its own set is used again, nothing new is
    // made however often the host switches.
    ASSERT_TRUE(shared->makeCurrent());
    RenderCall();
    const vyr::diag::PassTimerSnapshot third = vyr::diag::PassTimerStateForTesting();
    EXPECT_EQ(third.context, shared->handle());
    for (int k = 0; k < vyr::diag::kPassGroupCount; ++k) {
        EXPECT_EQ(third.queries[k], first.queries[k]);
        EXPECT_TRUE(glIsQuery(third.queries[k]));
    }
    EXPECT_EQ(third.contexts, 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Calls in both contexts count towards the same 30.
    for (int i = 3; i < 30; ++i) {
        // Three calls are done, and i from 3 to 29 adds 27, making 30. Odd values use the other
        // context, so the last call, i = 29, leaves its set in use; that is why the final snapshot
        // is compared with the second one.
        ASSERT_TRUE((i % 2 ? other : *shared).makeCurrent());
        RenderCall();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "call " << i + 1;
    }
    EXPECT_EQ(Lines(out_).size(), 1u);
    const vyr::diag::PassTimerSnapshot last = vyr::diag::PassTimerStateForTesting();
    EXPECT_EQ(last.contexts, 2) << "one set per context, however often they alternate";
    for (int k = 0; k < vyr::diag::kPassGroupCount; ++k) EXPECT_EQ(last.queries[k], second.queries[k]);

    // Leave the shared context current with its own queries deleted.
    ASSERT_TRUE(shared->makeCurrent());
    // This call brings the timer back to the shared context's set before the reset, which then
    // deletes those queries where their names are valid.
    RenderCall();
    vyr::diag::ResetPassTimerForTesting();
    for (unsigned int q : first.queries) EXPECT_FALSE(glIsQuery(q)) << "deleted with its context current";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
