// Named parameter settings kept in a small text file (vyr_presets.txt):
//
//   # a comment
//   [Gold Rush]
//   Palette = Gold
//   Strokes = 5
//
// A [Name] line starts a preset; each NAME = VALUE line under it sets a
// parameter exactly as --set NAME=VALUE does (option parameters by their
// entry text). Blank lines and lines starting with # or ; are skipped.
#pragma once

#include <string>
#include <vector>

#include "tools/render/Settings.h"

namespace vyrrender {

struct Preset {
    std::string name;
    std::vector<Assignment> settings;
    std::vector<int> lines;  // where each setting stands in the file, for messages
};

class PresetFile {
public:
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& path, std::string& error);

    // By name; an exact match first, then one that differs only in case.
    const Preset* find(const std::string& name) const;
    const std::vector<Preset>& presets() const { return presets_; }
    const std::string& path() const { return path_; }
    std::string names() const;  // "Blue Sketch, Gold Rush, ..."

private:
    std::string path_;
    std::vector<Preset> presets_;
};

// The presets file the command uses without --presets: vyr_presets.txt next
// to the executable (where the build and the install put it), else in
// ../share/vyr_brush/ beside it. "" when neither exists.
std::string DefaultPresetsPath();

// The directory of the running executable ("" when it cannot be told).
std::string ExecutableDirectory();

}  // namespace vyrrender
