// PNG files through stb_image and stb_image_write (header-only), for builds
// that have no libpng: the mingw cross build, whose end-to-end suite compares
// the DLL's pictures with the same reference files as the Linux build.
#include "tools/host/Png.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace vyrhost {

bool ReadPng(const std::string& path, Image& out, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // stb gives the rows top-down; the host's pictures are bottom-up.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = "cannot read PNG '" + path + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return false;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    PremultiplyImage(img);
    out = std::move(img);
    return true;
}

bool WritePng(const std::string& path, const Image& img, std::string& error) {
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < size_t(img.width) * img.height * 4) {
        error = "cannot write PNG '" + path + "': the image is empty";
        return false;
    }
    Image straight = img;
    UnpremultiplyImage(straight);
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, straight.rgba.data(), img.width * 4)) {
        error = "cannot write PNG '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace vyrhost
