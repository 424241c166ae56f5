/*
 * Turns an input argument into an ordered list of file paths and hands out decoded pictures by
 * render frame. open resets the list and the cache, then fills the list from a pattern, a
 * directory or a single file. load maps a frame number to an entry and decodes it on demand,
 * keeping one decoded picture between calls.
 */
#include "tools/render/InputSequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/host/Png.h"

namespace fs = std::filesystem;

namespace vyrrender {

namespace {

bool HasPngExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png";
}

std::string Format(const std::string& pattern, int index) {
    char buf[4096];
    std::snprintf(buf, sizeof buf, pattern.c_str(), index);
    return buf;
}

// Number of printf conversions of the form %[flags][width]d|i|u, or -1 when
// the pattern holds any other conversion: snprintf must never be asked to read
// an argument that is not there.
int CountIntegerConversions(const std::string& pattern) {
    // Walks the pattern once: "a%%b_%04d.png" gives 1, since %% takes no argument, while
    // "in_%s.png" gives -1.
    int count = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        ++i;
        if (i < pattern.size() && pattern[i] == '%') continue;  // a literal percent sign
        while (i < pattern.size() && std::strchr("-+ #0", pattern[i])) ++i;
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) ++i;
        if (i >= pattern.size() || !std::strchr("diu", pattern[i])) return -1;
        ++count;
    }
    return count;
}

}  // namespace

bool InputSequence::open(const std::string& source, std::string& error) {
    paths_.clear();
    // No index into the list has this value, so the next load decodes afresh even if it asks for
    // the same position as before.
    cachedIndex_ = size_t(-1);
    std::error_code ec;
    // A path that exists is taken literally even with a percent sign in its name; otherwise the
    // sign makes it a pattern.
    if (source.find('%') != std::string::npos && !fs::exists(source, ec)) return openPattern(source, error);

    const fs::path p(source);
    if (fs::is_directory(p, ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(p, ec))
            if (e.is_regular_file(ec) && HasPngExtension(e.path())) paths_.push_back(e.path().string());
        if (ec) {
            error = "cannot list input directory '" + source + "': " + ec.message();
            return false;
        }
        // Name order, byte by byte, so frame_0009 comes before frame_0010.
        std::sort(paths_.begin(), paths_.end(), [](const std::string& a, const std::string& b) {
            return fs::path(a).filename().string() < fs::path(b).filename().string();
        });
        if (paths_.empty()) {
            error = "no PNG files in input directory '" + source + "'";
            return false;
        }
        return true;
    }
    if (fs::is_regular_file(p, ec)) {
        paths_.push_back(source);
        return true;
    }
    error = "input '" + source + "' does not exist";
    return false;
}

bool InputSequence::openPattern(const std::string& pattern, std::string& error) {
    // Format hands the pattern to snprintf with a single int, so this check has to come before the
    // first call to it.
    if (CountIntegerConversions(pattern) != 1) {
        error = "input pattern '" + pattern + "' must hold exactly one integer conversion such as %04d";
        return false;
    }
    // Sequences are numbered from 0 or from 1; take whichever exists and
    // continue until the first gap.
    std::error_code ec;
    // 0 is tried before 1. With files 0, 1, 2 and 4 the list ends at 2, and file 4 is left out.
    int first = -1;
    for (int start : {0, 1})
        if (fs::is_regular_file(Format(pattern, start), ec)) {
            first = start;
            break;
        }
    if (first < 0) {
        error = "no input frames match '" + pattern + "' (looked for " + Format(pattern, 0) + " and " +
                Format(pattern, 1) + ")";
        return false;
    }
    for (int i = first;; ++i) {
        const std::string name = Format(pattern, i);
        if (!fs::is_regular_file(name, ec)) break;
        paths_.push_back(name);
    }
    return true;
}

bool InputSequence::load(size_t frame, vyrhost::Image& out, std::string& error) {
    if (paths_.empty()) {
        error = "no input frames";
        return false;
    }
    // With three files, frame 7 takes index 1. The empty check above also keeps this from dividing
    // by zero.
    const size_t index = frame % paths_.size();
    if (index != cachedIndex_) {
        vyrhost::Image img;
        // Decoding goes into a local picture, so a failed read leaves the cached picture and its
        // index in agreement.
        if (!vyrhost::ReadPng(paths_[index], img, error)) return false;
        cached_ = std::move(img);
        cachedIndex_ = index;
    }
    out = cached_;
    return true;
}

}  // namespace vyrrender
