// PNG files <-> the host's Image. PNG stores straight (non-premultiplied)
// RGBA with the top row first; Image is premultiplied with the bottom row
// first, as OpenGL reads and uploads it.
#pragma once

#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"

namespace vyrhost {

// Reads any PNG libpng understands (grey, palette, 16-bit, with or without
// alpha) into premultiplied RGBA8.
bool ReadPng(const std::string& path, Image& out, std::string& error);

// Writes an 8-bit RGBA PNG; colours are un-premultiplied, fully transparent
// pixels are written as 0,0,0,0.
bool WritePng(const std::string& path, const Image& img, std::string& error);

// Straight <-> premultiplied conversion of one image in place, with rounding.
void PremultiplyImage(Image& img);
void UnpremultiplyImage(Image& img);

// Turns a float readback (HostFramebuffer::readFloat: RGBA, rows bottom-up,
// premultiplied) into an RGBA8 Image, clamping to [0, 1] and rounding.
Image ImageFromFloat(const std::vector<float>& rgba, int width, int height);

}  // namespace vyrhost
