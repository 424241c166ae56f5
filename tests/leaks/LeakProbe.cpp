// A program of the sanitized build that shows the leak check at exit is
// awake: it plays one frame of the built plugin through the headless host,
// releases everything (the OpenGL context and its display too, as every test
// program does), and then, when asked, loses blocks of known sizes, one from
// calloc and one grown by realloc. Run without them it must exit cleanly; run
// with them the sanitizer must report exactly their bytes, no more (the
// driver's) and no fewer (a suppression that hides the project's own).
//
//   vyr_leak_probe                         one frame, nothing lost
//   vyr_leak_probe --calloc N --realloc M  the same, then N + M bytes lost
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/host/HeadlessHost.h"

namespace {

// The last pointer to each lost block passes through here and is then
// overwritten, so the compiler keeps the allocations and no copy of the
// pointer is left where the leak check looks.
void* volatile g_last = nullptr;

[[gnu::noinline]] void LoseFromCalloc(size_t bytes) {
    void* block = std::calloc(1, bytes);
    g_last = block;
    g_last = nullptr;
}

[[gnu::noinline]] void LoseFromRealloc(size_t bytes) {
    // A block grown past what it was given: the allocator hands out a new one.
    void* block = std::malloc(16);
    if (block) std::memset(block, 0x5a, 16);
    void* grown = std::realloc(block, bytes);
    if (!grown) std::free(block);
    g_last = grown;
    g_last = nullptr;
}

bool PlayOneFrame(std::string& error) {
    vyrhost::GlContext context;
    if (!context.ok()) {
        error = "no OpenGL context: " + context.error();
        return false;
    }
    vyrhost::PluginLibrary library(vyrhost::DefaultPluginPath());
    if (!library.ok()) {
        error = "cannot load the plugin: " + library.error();
        return false;
    }
    vyrhost::Host host(library);
    vyrhost::HostFramebuffer framebuffer(64, 36);
    host.setTarget(framebuffer);
    vyrhost::InputTexture input(64, 36);
    vyrhost::Image picture;
    picture.width = 64;
    picture.height = 36;
    picture.rgba.assign(size_t(64) * 36 * 4, 0);
    for (int y = 8; y < 28; ++y)
        for (int x = 20; x < 44; ++x) {
            uint8_t* p = picture.at(x, y);
            p[0] = p[1] = 200;
            p[3] = 255;
        }
    input.upload(picture);

    host.initialise();
    void* instance = host.instantiate(64, 36);
    if (!instance) {
        error = "the plugin did not make an instance";
        return false;
    }
    const bool drawn = host.process(instance, input) == FF_SUCCESS;
    host.deinstantiate(instance);
    host.deinitialise();
    if (!drawn) error = "the frame failed";
    for (const std::string& v : host.violations()) error += (error.empty() ? "" : "; ") + v;
    return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
    size_t callocBytes = 0, reallocBytes = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const size_t value = std::strtoul(argv[i + 1], nullptr, 10);
        if (option == "--calloc")
            callocBytes = value;
        else if (option == "--realloc")
            reallocBytes = value;
        else {
            std::fprintf(stderr, "usage: vyr_leak_probe [--calloc BYTES] [--realloc BYTES]\n");
            return 2;
        }
    }
    std::string error;
    if (!PlayOneFrame(error)) {
        std::fprintf(stderr, "vyr_leak_probe: %s\n", error.c_str());
        return 1;
    }
    if (callocBytes) LoseFromCalloc(callocBytes);
    if (reallocBytes) LoseFromRealloc(reallocBytes);
    std::printf("vyr_leak_probe: one frame played; %zu bytes lost on purpose\n", callocBytes + reallocBytes);
    return 0;
}
