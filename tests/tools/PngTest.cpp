/*
 * Checks the PNG reader and writer and the pixel conversions around them. In memory an image is
 * premultiplied with its bottom row first, while the file holds straight alpha with the top row
 * first. One test goes out and back through both functions; others read or write the file with
 * libpng directly, because a mistake made the same way in both directions would cancel out in a
 * round trip. Tests that touch the disk work in a scratch directory of their own.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <random>

#include "ToolTestSupport.h"
#include "tools/host/Png.h"

using namespace vyrhost;

namespace {

// The buffer must hold exactly w * h * 4 bytes. It starts as transparent black, and the cast keeps
// the product out of int arithmetic.
Image MakeImage(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    return img;
}

// Reads a PNG the plain way: straight alpha, top row first.
std::vector<uint8_t> ReadRawTopDown(const std::string& path, int& w, int& h) {
    png_image image;
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Failure gives an empty vector and leaves w and h alone, so callers assert the size before
    // they index.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format goes in after the header is read and before PNG_IMAGE_SIZE, which works out the
    // buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
    w = int(image.width);
    h = int(image.height);
    return buf;
}

}  // namespace

TEST(Png, PremultipliedImageSurvivesARoundTrip) {
    vyrtest::ScratchDir dir;
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    Image img = MakeImage(37, 23);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        const uint8_t a = uint8_t(rng() % 256);
        img.rgba[i + 3] = a;
        // The modulo keeps each colour at or below its alpha, and alpha 0 gets colour 0. Other
        // values would not be valid premultiplied pixels and could not come back unchanged.
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = a ? uint8_t(rng() % (a + 1)) : 0;
    }
    std::string error;
    ASSERT_TRUE(WritePng(dir.str("a.png"), img, error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(dir.str("a.png"), back, error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    EXPECT_EQ(back.rgba, img.rgba);
}

TEST(Png, FileHoldsStraightAlphaTopRowFirst) {
    vyrtest::ScratchDir dir;
    Image img = MakeImage(2, 2);
    // Bottom row (y = 0): half-transparent premultiplied red; top row: opaque blue.
    for (int x = 0; x < 2; ++x) {
        uint8_t* p = img.at(x, 0);
        // Un-premultiplying gives 64 * 255 / 128 = 127.5, rounded to the 128 expected in the file.
        p[0] = 64, p[1] = 0, p[2] = 0, p[3] = 128;
        uint8_t* q = img.at(x, 1);
        q[0] = 0, q[1] = 0, q[2] = 255, q[3] = 255;
    }
    std::string error;
    ASSERT_TRUE(WritePng(dir.str("b.png"), img, error)) << error;
    int w = 0, h = 0;
    const std::vector<uint8_t> raw = ReadRawTopDown(dir.str("b.png"), w, h);
    // Two rows of two pixels at 4 bytes each, so the second row starts at byte 8.
    ASSERT_EQ(raw.size(), 16u);
    // First row in the file is the top: blue.
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[2], 255);
    EXPECT_EQ(raw[3], 255);
    // Second row: red un-premultiplied to full strength at alpha 128.
    EXPECT_EQ(raw[8], 128);
    EXPECT_EQ(raw[11], 128);
}

TEST(Png, PremultiplyAndUnpremultiplyRound) {
    Image img = MakeImage(3, 1);
    const uint8_t straight[] = {255, 128, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255};
    std::memcpy(img.rgba.data(), straight, sizeof straight);
    PremultiplyImage(img);
    // At alpha 128, 255 becomes 128 and 128 becomes 64.25, rounded to 64. Alpha 0 wipes the
    // colour, and alpha 255 changes nothing.
    const uint8_t premultiplied[] = {128, 64, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255};
    EXPECT_EQ(0, std::memcmp(img.rgba.data(), premultiplied, sizeof premultiplied));
    UnpremultiplyImage(img);
    // 64 comes back as 127.5, rounded to 128. The pixel with alpha 0 stays zero, since its colour
    // was lost on the way in.
    const uint8_t back[] = {255, 128, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255};
    EXPECT_EQ(0, std::memcmp(img.rgba.data(), back, sizeof back));
}

TEST(Png, TransparentPixelsAreWrittenAsZero) {
    vyrtest::ScratchDir dir;
    Image img = MakeImage(1, 1);
    img.rgba = {30, 40, 50, 0};  // colour without coverage: not valid premultiplied
    std::string error;
    ASSERT_TRUE(WritePng(dir.str("c.png"), img, error)) << error;
    int w = 0, h = 0;
    const std::vector<uint8_t> raw = ReadRawTopDown(dir.str("c.png"), w, h);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Png, ReadsOpaqueGreyFiles) {
    vyrtest::ScratchDir dir;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_GRAY;
    const uint8_t grey[] = {0, 200};
    // Written with libpng itself to get a file with a single grey channel and no alpha. Reading it
    // must copy the grey into red and fill in alpha 255. The row stride of 0 means tightly packed
    // rows.
    ASSERT_TRUE(png_image_write_to_file(&image, dir.str("g.png").c_str(), 0, grey, 0, nullptr));
    Image img;
    std::string error;
    ASSERT_TRUE(ReadPng(dir.str("g.png"), img, error)) << error;
    ASSERT_EQ(img.width, 2);
    EXPECT_EQ(img.at(1, 0)[0], 200);
    EXPECT_EQ(img.at(1, 0)[3], 255);
    EXPECT_EQ(img.at(0, 0)[3], 255);
}

TEST(Png, ReportsMissingAndBrokenFiles) {
    vyrtest::ScratchDir dir;
    Image img;
    std::string error;
    EXPECT_FALSE(ReadPng(dir.str("missing.png"), img, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read.
    std::ofstream(dir.str("broken.png")) << "this is not a PNG file";
    // Cleared so that a message left from the previous call can't satisfy the next check.
    error.clear();
    EXPECT_FALSE(ReadPng(dir.str("broken.png"), img, error));
    EXPECT_NE(error.find("broken.png"), std::string::npos) << error;

    error.clear();
    // The writer does not create parent directories; it fails and leaves a message.
    EXPECT_FALSE(WritePng(dir.str("no/such/dir/x.png"), MakeImage(1, 1), error));
    EXPECT_FALSE(error.empty());
}

TEST(Png, FloatReadbackConvertsWithClampAndRounding) {
    // Covers rounding (0.5 * 255 = 127.5 gives 128), clamping at both ends (-0.2 gives 0, 1.7
    // gives 255) and plain values (0.2 gives 51, 0.4 gives 102).
    const std::vector<float> px = {0.f, 0.5f, 1.f, 1.f, -0.2f, 1.7f, 0.2f, 0.4f};
    const Image img = ImageFromFloat(px, 2, 1);
    EXPECT_EQ(img.rgba, (std::vector<uint8_t>{0, 128, 255, 255, 0, 255, 51, 102}));
}
