// Progress on stderr. On a terminal one line is redrawn in place; in a log
// (CI) a new line is written only every tenth of the way, so logs stay short.
// When the total is not known beforehand (a video read to its end) the count
// alone is shown, in a log every 50 frames.
#pragma once

#include <cstdio>

namespace vyrrender {

class Progress {
public:
    // total 0: not known.
    Progress(int total, bool enabled, bool terminal);
    void update(int done);
    void finish();

private:
    void draw(int done);

    int total_;
    bool enabled_, terminal_;
    int lastDecile_ = -1;
    bool open_ = false;  // a terminal line is waiting for its newline
};

}  // namespace vyrrender
