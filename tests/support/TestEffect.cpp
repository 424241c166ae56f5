/*
 * Checks shader text by writing it to a temporary file, running the external validator on it and
 * turning the exit status and captured output into one string.
 */
#include "support/TestEffect.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace vyrtest {

std::string ValidateGlsl(const std::string& source, const char* stage) {
    const std::string kind = stage;
    if (kind != "vert" && kind != "frag" && kind != "geom") return "unknown stage " + kind;
    char path[] = "/tmp/vyr_glsl_XXXXXX.glsl";
    // The 5 is the length of ".glsl", which mkstemps keeps while it replaces the six X's.
    int fd = mkstemps(path, 5);
    if (fd < 0) return "cannot create a temporary file";
    close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << source;
    }
    std::string cmd = std::string(VYR_GLSLANG_VALIDATOR) + " -S " + kind + " '" + path + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string output;
    if (pipe) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe)) output += buf;
    }
    // A pipe that never opened counts as a failure through -1.
    int status = pipe ? pclose(pipe) : -1;
    std::remove(path);
    if (status == 0) return "";
    return output.empty() ? "glslangValidator failed" : output;
}

}  // namespace vyrtest
