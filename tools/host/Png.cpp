#include "tools/host/Png.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyrhost {

namespace {

inline uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t((unsigned(c) * a + 127) / 255); }

inline uint8_t Unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    return uint8_t(std::min(255u, (unsigned(c) * 255 + a / 2) / a));
}

}  // namespace

void PremultiplyImage(Image& img) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const uint8_t a = img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = Premultiply(img.rgba[i + c], a);
    }
}

void UnpremultiplyImage(Image& img) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const uint8_t a = img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = Unpremultiply(img.rgba[i + c], a);
    }
}

bool ReadPng(const std::string& path, Image& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read PNG '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = int(image.width);
    img.height = int(image.height);
    img.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A negative stride asks libpng for the rows bottom-up, OpenGL's order.
    const png_int_32 stride = -png_int_32(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, img.rgba.data(), stride, nullptr)) {
        error = "cannot read PNG '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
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

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(img.width);
    image.height = png_uint_32(img.height);
    image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = -png_int_32(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_write_to_file(&image, path.c_str(), 0, straight.rgba.data(), stride, nullptr)) {
        error = "cannot write PNG '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

Image ImageFromFloat(const std::vector<float>& rgba, int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    const size_t n = size_t(width) * height * 4;
    img.rgba.assign(n, 0);
    for (size_t i = 0; i < n && i < rgba.size(); ++i) {
        float v = rgba[i];
        if (!(v > 0.f)) v = 0.f;  // also catches NaN
        if (v > 1.f) v = 1.f;
        img.rgba[i] = uint8_t(std::lround(v * 255.f));
    }
    return img;
}

}  // namespace vyrhost
