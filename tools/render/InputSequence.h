// The footage the render command feeds the effect: a directory of PNG files
// taken in name order, a printf-style pattern (in_%04d.png), or one PNG file.
// A sequence shorter than the render loops.
#pragma once

#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"

namespace vyrrender {

class InputSequence {
public:
    // Lists the frames; nothing is decoded yet. False with a message when
    // nothing usable is found.
    bool open(const std::string& source, std::string& error);

    size_t size() const { return paths_.size(); }
    const std::string& path(size_t i) const { return paths_[i]; }

    // Decodes the file for render frame `frame` (wrapping around the end).
    // The last picture is kept, so a one-file sequence is read only once.
    bool load(size_t frame, vyrhost::Image& out, std::string& error);

private:
    bool openPattern(const std::string& pattern, std::string& error);

    std::vector<std::string> paths_;
    size_t cachedIndex_ = size_t(-1);
    vyrhost::Image cached_;
};

}  // namespace vyrrender
