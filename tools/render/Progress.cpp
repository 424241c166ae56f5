/*
 * Writes a progress bar, or a bare count when the total is zero, to stderr. update() decides
 * whether a call is worth drawing and draw() formats it; finish() ends a redrawn line so that
 * later output starts on a fresh one.
 */
#include "tools/render/Progress.h"

#include <string>

namespace vyrrender {

Progress::Progress(int total, bool enabled, bool terminal)
    : total_(total > 0 ? total : 0), enabled_(enabled), terminal_(terminal) {}

void Progress::draw(int done) {
    if (total_ == 0) {
        std::fprintf(stderr, "%s%d frames%s", terminal_ ? "\r" : "", done, terminal_ ? "" : "\n");
        std::fflush(stderr);
        return;
    }
    const int width = 20;
    const int filled = done * width / total_;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    std::fprintf(stderr, "%s[%s] %d/%d%s", terminal_ ? "\r" : "", bar.c_str(), done, total_, terminal_ ? "" : "\n");
    std::fflush(stderr);
}

void Progress::update(int done) {
    if (!enabled_) return;
    if (terminal_) {
        draw(done);
        open_ = true;
        return;
    }
    // Integer division: with 48 frames, 4 done gives 0 and 5 gives 1.
    const int step = total_ == 0 ? done / 50 : done * 10 / total_;
    if (step != lastDecile_) {
        lastDecile_ = step;
        draw(done);
    }
}

void Progress::finish() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}

}  // namespace vyrrender
