// vyr_render --list-params: the printed reference must be what a host gets
// from plugMain. The test asks the same plugin through the headless host in
// its own process and compares every field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "RenderTestSupport.h"
#include "tools/host/HeadlessHost.h"

using namespace vyrtest;
using namespace vyrhost;

namespace {

// One parameter as the host reports it. Numbers stay 0 for text and file parameters, and entries
// stays empty for anything but an option.
struct Expected {
    std::string name, displayName;
    uint32_t type = 0;
    float def = 0, min = 0, max = 0;
    std::vector<std::pair<std::string, float>> entries;
};

// Loads the plugin in the test's own process and collects its answers. gtest's ASSERT macros can't
// be used in a function that returns a value, so failures are noted with EXPECT and a missing
// context or library returns an empty list. Locals are destroyed in reverse order, so the context
// outlives the framebuffer, the host and the library.
std::vector<Expected> AskThePlugin(const std::string& path) {
    std::vector<Expected> out;
    GlContext context;
    EXPECT_TRUE(context.ok()) << context.error();
    PluginLibrary library(path);
    EXPECT_TRUE(library.ok()) << library.error();
    if (!context.ok() || !library.ok()) return out;
    Host host(library);
    HostFramebuffer target(16, 16);
    host.setTarget(target);
    EXPECT_EQ(host.initialise(), FF_SUCCESS);
    const uint32_t n = host.paramCount();
    EXPECT_LT(n, 1000u);
    // The cap keeps a nonsense count from looping for billions of queries; the check above has
    // already marked the test as failed by then.
    for (uint32_t i = 0; i < n && i < 1000; ++i) {
        Expected e;
        e.name = host.paramName(i);
        e.displayName = host.paramDisplayName(i);
        e.type = host.paramType(i);
        // The default and range of text and file parameters are not queried, which matches the
        // dash the table prints as their default.
        const bool text = e.type == FF_TYPE_TEXT || e.type == FF_TYPE_FILE;
        if (!text) {
            e.def = host.paramDefault(i);
            const RangeStruct r = host.paramRange(i);
            e.min = r.min;
            e.max = r.max;
        }
        if (e.type == FF_TYPE_OPTION)
            for (uint32_t k = 0; k < host.elementCount(i); ++k)
                e.entries.push_back({host.elementName(i, k), host.elementValue(i, k)});
        out.push_back(e);
    }
    // Done before the violations are read, so that this last call is covered by the check too.
    host.deinitialise();
    EXPECT_TRUE(host.violations().empty());
    return out;
}

// Empty items in the middle are kept, but getline yields nothing after a final separator: "a\n"
// gives one line, not two. The line counts in the tests below rely on that.
std::vector<std::string> SplitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::stringstream in(s);
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}

std::vector<std::string> Lines(const std::string& s) { return SplitOn(s, '\n'); }

// Text that is not a number gives 0, so a dash must be compared as text.
float Number(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

// Every field of the tab-separated table against the host's own answers.
void ExpectTsvMatches(const std::string& plugin, const RunResult& r) {
    // ASSERT returns from this helper alone, not from the test that called it. Code added after a
    // call to it would still run.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Expected> expected = AskThePlugin(plugin);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> lines = Lines(r.output);
    // One header line, then one line for each parameter.
    ASSERT_EQ(lines.size(), expected.size() + 1) << r.output;
    // rfind with position 0 is a starts-with test. Columns after max are left open, since the
    // entries follow there.
    EXPECT_EQ(lines[0].rfind("index\tname\tdisplay_name\ttype\ttype_code\tdefault\tmin\tmax", 0), 0u);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const std::vector<std::string> f = SplitOn(lines[i + 1], '\t');
        // Eight fixed columns come before the entries. The subtraction further down is unsigned
        // and would wrap round on a shorter line.
        ASSERT_GE(f.size(), 8u) << lines[i + 1];
        SCOPED_TRACE(lines[i + 1]);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], e.name);
        EXPECT_EQ(f[2], e.displayName);
        EXPECT_EQ(f[4], std::to_string(e.type));
        if (e.type == FF_TYPE_TEXT || e.type == FF_TYPE_FILE) {
            EXPECT_EQ(f[5], "-");
        } else {
            // Printed with as many digits as the float needs: it reads back exactly.
            EXPECT_EQ(Number(f[5]), e.def);
            EXPECT_EQ(Number(f[6]), e.min);
            EXPECT_EQ(Number(f[7]), e.max);
        }
        // Each entry takes a field of its own: an option with three entries has 11 fields, and 11
        // - 8 = 3.
        ASSERT_EQ(f.size() - 8, e.entries.size());
        for (size_t k = 0; k < e.entries.size(); ++k) {
            // Splits at the last equals sign, so a name may contain one: "a=b=2" gives "a=b" and
            // 2.
            const size_t eq = f[8 + k].rfind('=');
            ASSERT_NE(eq, std::string::npos);
            EXPECT_EQ(f[8 + k].substr(0, eq), e.entries[k].first);
            EXPECT_EQ(Number(f[8 + k].substr(eq + 1)), e.entries[k].second);
        }
    }
}

}  // namespace

TEST(RenderListParams, TsvIsWhatTheRealPluginReportsThroughPlugMain) {
    ExpectTsvMatches(DefaultPluginPath(), RenderPlugin("--list-params --format tsv"));
}

TEST(RenderListParams, TsvIsWhatTheStubReportsThroughPlugMain) {
    ExpectTsvMatches(VYR_STUB_PLUGIN, RenderStub("--list-params --format tsv"));
}

TEST(RenderListParams, TextTableShowsEveryParameterOnItsRow) {
    const RunResult r = RenderPlugin("--list-params");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Expected> expected = AskThePlugin(DefaultPluginPath());
    const std::vector<std::string> lines = Lines(r.output);
    ASSERT_GE(lines.size(), expected.size() + 2);
    EXPECT_EQ(lines[0].rfind("#", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Display name"), std::string::npos);
    EXPECT_NE(lines[0].find("Entries"), std::string::npos);
    // Rows begin with their index; long entry lists continue on indented lines.
    size_t row = 0;
    std::vector<std::string> rows;
    for (size_t i = 2; i < lines.size(); ++i) {
        // A line that starts with anything but a space opens a new row. Indented or empty lines
        // are added to the row before them, so each parameter ends up as one string.
        if (!lines[i].empty() && lines[i][0] != ' ') rows.push_back(lines[i]);
        else if (!rows.empty()) rows.back() += " " + lines[i];
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (const Expected& e : expected) {
        const std::string& line = rows[row];
        SCOPED_TRACE(line);
        // The space after the index keeps row 1 from matching a line that begins with 10.
        EXPECT_EQ(line.rfind(std::to_string(row) + " ", 0), 0u);
        // The spaces on both sides demand the whole name, so a longer word that contains it does
        // not count.
        EXPECT_NE(line.find(" " + e.name + " "), std::string::npos);
        EXPECT_NE(line.find(" " + e.displayName + " "), std::string::npos);
        for (const auto& entry : e.entries) EXPECT_NE(line.find(entry.first + "="), std::string::npos) << entry.first;
        ++row;
    }
}

TEST(RenderListParams, MarkdownTableHasOneRowPerParameter) {
    const RunResult r = RenderPlugin("--list-params --format markdown");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Expected> expected = AskThePlugin(DefaultPluginPath());
    const std::vector<std::string> lines = Lines(r.output);
    // A heading line and the separator line come before the rows.
    ASSERT_EQ(lines.size(), expected.size() + 2) << r.output;
    EXPECT_EQ(lines[1].rfind("|---|", 0), 0u);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each line starts with a pipe, so cells[0] is empty and the index is in cells[1]: "| 0 |
        // Amount |" splits into "", " 0 " and " Amount ".
        const std::vector<std::string> cells = SplitOn(lines[i + 2], '|');
        ASSERT_GE(cells.size(), 8u) << lines[i + 2];
        EXPECT_EQ(cells[1], " " + std::to_string(i) + " ");
        EXPECT_EQ(cells[2], " " + expected[i].name + " ");
        EXPECT_EQ(cells[3], " " + expected[i].displayName + " ");
    }
}

TEST(RenderListParams, NeedsNoOutputAndRejectsAnUnknownFormat) {
    // Neither run passes --out, so the failure here must come from the format and the plain
    // listing below must succeed without it.
    const RunResult r = RenderStub("--list-params --format html");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "--format 'html' is not text, markdown or tsv");
    const RunResult text = RenderStub("--list-params");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    // Entries appear with their values, so a reader can see which number stands for which name.
    EXPECT_OUTPUT_HAS(text, "Blue=0, Red=1, Gold=2");
    EXPECT_OUTPUT_HAS(text, "Render Scale");
}

TEST(RenderListParams, ExplainsAPluginThatCannotBeLoaded) {
    ScratchDir dir;
    // The command is spelled out here so that --plugin can name a file that does not exist in the
    // fresh directory.
    const RunResult r = RunCommand(Quote(VYR_RENDER_EXE) + " --list-params --plugin " + Quote(dir.str("none.so")));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "cannot load plugin");
}
