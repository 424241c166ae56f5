/*
 * Reads named groups of parameter assignments from a text file, looks them up by name and finds
 * the file's default place beside the program. load reads the whole file and passes it to parse,
 * which replaces the earlier presets and stops at the first bad line. Values stay as text here;
 * nothing checks them against real parameters. An empty path from the directory helpers means that
 * nothing was found.
 */
#include "tools/render/Presets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vyrrender {

namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

bool PresetFile::load(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read the presets file '" + path + "'";
        return false;
    }
    std::stringstream text;
    text << f.rdbuf();
    return parse(text.str(), path, error);
}

bool PresetFile::parse(const std::string& text, const std::string& path, std::string& error) {
    path_ = path;
    presets_.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    // Always returns false, so an error sets its message and leaves parse in one statement. The
    // message begins with the path and line, as in "presets.txt:12: ".
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // A lone "[" fails here too, so at least two characters are present when the brackets
            // are cut off below.
            if (line.back() != ']') return fail("a preset name is written [Name]");
            const std::string name = Trim(line.substr(1, line.size() - 2));
            if (name.empty()) return fail("empty preset name");
            // Names that differ only in case are refused, which leaves the caseless search in find
            // with at most one answer.
            for (const Preset& p : presets_)
                if (Lower(p.name) == Lower(name)) return fail("preset '" + name + "' is defined twice");
            presets_.push_back(Preset{name, {}, {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected NAME = VALUE or [Preset Name], found '" + line + "'");
        if (presets_.empty()) return fail("'" + line + "' stands before the first [Preset Name]");
        // The first = separates, so "Text = a=b" gives the name "Text" and the value "a=b". The
        // value may be empty, the name may not.
        Assignment a{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
        if (a.name.empty()) return fail("a parameter name is missing before '='");
        presets_.back().settings.push_back(a);
        // lines runs parallel to settings: the same index gives the file line an assignment came
        // from.
        presets_.back().lines.push_back(lineNumber);
    }
    return true;
}

// An exact name wins over a trimmed, caseless match. The pointer leads into presets_, so it must
// not be used after another load or parse.
const Preset* PresetFile::find(const std::string& name) const {
    for (const Preset& p : presets_)
        if (p.name == name) return &p;
    const std::string wanted = Lower(Trim(name));
    for (const Preset& p : presets_)
        if (Lower(p.name) == wanted) return &p;
    return nullptr;
}

std::string PresetFile::names() const {
    std::string out;
    for (const Preset& p : presets_) out += (out.empty() ? "" : ", ") + p.name;
    return out.empty() ? "(none)" : out;
}

std::string ExecutableDirectory() {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // A result equal to the buffer size means the path was cut off, so it counts as a failure just
    // like 0.
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return std::string();
    return fs::path(std::wstring(buffer, n)).parent_path().string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
#endif
}

std::string DefaultPresetsPath() {
    const std::string dir = ExecutableDirectory();
    if (dir.empty()) return std::string();
    std::error_code ec;
    // The order matters: a file next to the program wins over the one in the share directory.
    for (const fs::path& candidate :
         {fs::path(dir) / "vyr_presets.txt", fs::path(dir) / ".." / "share" / "vyr_brush" / "vyr_presets.txt"})
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    return std::string();
}

}  // namespace vyrrender
