// PNG files through libpng, wherever the build finds it (PngStb.cpp stands in
// for it where it does not: the mingw cross build).
#include "tools/host/Png.h"

#include <png.h>

#include <cstring>

namespace vyrhost {

bool ReadPng(const std::string& path, Image& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng checks the version in its simplified interface, so it must be set after the clearing
    // and before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        // The message lives inside image, so it is copied into error before the structure is
        // released.
        error = "cannot read PNG '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    // Replaces the file's own format and so requests conversion to 8-bit RGBA. The size and stride
    // macros read this field, so it must come before them.
    image.format = PNG_FORMAT_RGBA;
    // Decoding into a local leaves out untouched if a later step fails.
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
    // A buffer shorter than the stated size is refused as well, since libpng would read past its
    // end.
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < size_t(img.width) * img.height * 4) {
        error = "cannot write PNG '" + path + "': the image is empty";
        return false;
    }
    // The conversion works in place and the caller's image is const, so it needs a copy.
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

}  // namespace vyrhost
