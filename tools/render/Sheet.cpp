/*
 * Turns the --sheet text into a list of parameter values and lays finished cell pictures out as
 * one grid. ParseSheetVariations asks the plugin for its parameters and expands the text by
 * parameter type; each result pairs an assignment with the label for its cell. The caller renders
 * the cells, and ComposeSheet then copies them into place and draws the labels. ParseFrameList
 * separately reads which frames to show.
 */
#include "tools/render/Sheet.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/render/BitmapFont.h"
#include "tools/render/ParamTable.h"

namespace vyrrender {

namespace {

// More cells than this make a picture nobody can read.
constexpr size_t kMaxVariations = 100;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Items come back trimmed. getline drops an empty item after a final separator, so it is added by
// hand: "1,3," gives "1", "3" and "", and the callers then refuse the empty one instead of
// overlooking it. Empty text gives no items.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, sep)) out.push_back(Trim(item));
    if (!text.empty() && text.back() == sep) out.push_back(std::string());
    return out;
}

// Four decimals are plenty for a label and keep 0.1 + 0.2 from showing its tail.
std::string NumberText(double v) {
    // The comparison with zero also turns -0.0 into 0.0, so a tiny negative value is not labelled
    // "-0".
    const double rounded = std::round(v * 1e4) / 1e4;
    return FormatFloat(float(rounded == 0.0 ? 0.0 : rounded));
}

std::string JoinEntries(const std::vector<ParamEntry>& entries) {
    std::string out;
    for (const ParamEntry& e : entries) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? "(none)" : out;
}

int EntryIndex(const std::vector<ParamEntry>& entries, const std::string& name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return int(i);
    return -1;
}

// The assignment uses the same rounded text as the label, so a cell shows exactly the value that
// was applied.
void AddNumber(const std::string& name, double v, std::vector<Variation>& out) {
    const std::string text = NumberText(v);
    out.push_back({{name, text}, name + "=" + text});
}

// "lo..hi" or "lo..hi:N" into N evenly spaced numbers, ends included.
bool AddNumberRange(const std::string& name, const std::string& item, std::vector<Variation>& out,
                    std::string& error) {
    // Callers have already found ".." in item, so dots is a valid position.
    const size_t dots = item.find("..");
    std::string hiText = item.substr(dots + 2);
    int steps = 5;
    const size_t colon = hiText.find(':');
    if (colon != std::string::npos) {
        double n = 0;
        if (!ParseNumber(Trim(hiText.substr(colon + 1)), n) || n < 2 || n > double(kMaxVariations) ||
            n != std::floor(n)) {
            error = "--sheet '" + item + "': the count after ':' must be a whole number from 2 to " +
                    std::to_string(kMaxVariations);
            return false;
        }
        steps = int(n);
        hiText = hiText.substr(0, colon);
    }
    double lo = 0, hi = 0;
    if (!ParseNumber(Trim(item.substr(0, dots)), lo) || !ParseNumber(Trim(hiText), hi)) {
        error = "--sheet '" + item + "' is not LOW..HIGH or LOW..HIGH:COUNT";
        return false;
    }
    // For 0..1:5 the divisor is 4, giving 0, 0.25, 0.5, 0.75 and 1. The minimum count of 2 keeps
    // the divisor above zero. With LOW above HIGH the values simply run downwards.
    for (int i = 0; i < steps; ++i) AddNumber(name, lo + (hi - lo) * i / (steps - 1), out);
    return true;
}

}  // namespace

// out is cleared first but may hold part of a list after a failure, so use it only when the result
// is true. A name without '=' and a name with nothing after it both mean the default set of
// values.
bool ParseSheetVariations(vyrhost::Host& host, const std::string& text, std::vector<Variation>& out, std::string& error) {
    out.clear();
    const size_t eq = text.find('=');
    const std::string name = Trim(text.substr(0, eq));
    const std::string values = eq == std::string::npos ? std::string() : Trim(text.substr(eq + 1));
    const std::vector<ParamInfo> params = QueryParams(host);
    // Points into params, which therefore must stay unchanged for the rest of the function.
    const ParamInfo* param = nullptr;
    for (const ParamInfo& p : params)
        if (p.name == name) param = &p;
    if (!param) {
        std::string known;
        for (const ParamInfo& p : params) known += (known.empty() ? "" : ", ") + p.name;
        error = "--sheet: unknown parameter '" + name + "'; known: " + (known.empty() ? "(none)" : known);
        return false;
    }
    if (IsTextType(param->type)) {
        error = "--sheet: " + name + " takes text, which a sheet cannot step through";
        return false;
    }

    if (param->type == FF_TYPE_OPTION) {
        const std::vector<ParamEntry>& entries = param->entries;
        if (values.empty()) {
            for (const ParamEntry& e : entries) out.push_back({{name, e.name}, e.name});
        } else {
            for (const std::string& item : Split(values, ',')) {
                const size_t dots = item.find("..");
                if (dots != std::string::npos) {
                    const int a = EntryIndex(entries, Trim(item.substr(0, dots)));
                    const int b = EntryIndex(entries, Trim(item.substr(dots + 2)));
                    if (a < 0 || b < 0) {
                        error = "--sheet '" + item + "': both ends must be entries of " + name +
                                "; entries: " + JoinEntries(entries);
                        return false;
                    }
                    const int step = a <= b ? 1 : -1;
                    // The end test sits after the push so that both ends are included in either
                    // direction; when a equals b there is one cell.
                    for (int i = a;; i += step) {
                        out.push_back({{name, entries[size_t(i)].name}, entries[size_t(i)].name});
                        if (i == b) break;
                    }
                    continue;
                }
                double number = 0;
                // Entry text goes before numbers, the same precedence ApplyAssignment uses, so an
                // entry named "2" is not mistaken for the number 2.
                if (EntryIndex(entries, item) >= 0) {
                    out.push_back({{name, item}, item});
                } else if (ParseNumber(item, number)) {
                    AddNumber(name, number, out);
                } else {
                    error = "--sheet: '" + item + "' is not an entry of " + name + "; entries: " + JoinEntries(entries);
                    return false;
                }
            }
        }
        if (out.empty()) {
            error = "--sheet: " + name + " has no entries";
            return false;
        }
    } else if (values.empty()) {
        if (param->type == FF_TYPE_BOOLEAN || param->type == FF_TYPE_EVENT) {
            AddNumber(name, 0, out);
            AddNumber(name, 1, out);
        } else {
            // Whole-number ranges of a few steps take every step; others five.
            const double lo = param->min, hi = param->max, span = hi - lo;
            // A range of 1 to 8 gives eight cells, 1, 2 and so on. A range of 0 to 1 is whole too,
            // but its span of 1 fails the test, so it gets 0, 0.25, 0.5, 0.75 and 1.
            if (lo == std::floor(lo) && hi == std::floor(hi) && span >= 2 && span <= 12) {
                for (double v = lo; v <= hi; v += 1) AddNumber(name, v, out);
            } else {
                for (int i = 0; i < 5; ++i) AddNumber(name, lo + span * i / 4, out);
            }
        }
    } else {
        for (const std::string& item : Split(values, ',')) {
            double number = 0;
            if (item.find("..") != std::string::npos) {
                if (!AddNumberRange(name, item, out, error)) return false;
            } else if (ParseNumber(item, number)) {
                AddNumber(name, number, out);
            } else {
                error = "--sheet: '" + item + "' is not a number for " + name;
                return false;
            }
        }
    }
    // Checked once at the end because a comma list can join several ranges that each stay within
    // the limit.
    if (out.size() > kMaxVariations) {
        error = "--sheet: " + std::to_string(out.size()) + " cells are too many; at most " +
                std::to_string(kMaxVariations);
        return false;
    }
    return true;
}

bool ParseFrameList(const std::string& text, std::vector<int>& frames, std::string& error) {
    frames.clear();
    for (const std::string& item : Split(text, ',')) {
        double v = 0;
        // The upper bound keeps the conversion to int in range. Blank items, as in "12,,24", fail
        // ParseNumber.
        if (!ParseNumber(item, v) || v < 0 || v != std::floor(v) || v > 1e6) {
            error = "--sheet-frame '" + text + "' is not a frame number (0 or more) or a list such as 12,24,36";
            return false;
        }
        frames.push_back(int(v));
    }
    if (frames.empty()) {
        error = "--sheet-frame is empty";
        return false;
    }
    return true;
}

int LabelScale(int cellWidth) { return cellWidth >= 200 ? 2 : 1; }

vyrhost::Image ComposeSheet(const std::vector<SheetCell>& cells, const SheetLayout& layout) {
    vyrhost::Image sheet;
    if (cells.empty()) return sheet;
    // The first cell sets the grid's measure for all cells.
    const int cw = cells[0].image.width, ch = cells[0].image.height;
    const int columns = std::max(1, std::min(layout.columns, int(cells.size())));
    // Division rounded up: 7 cells in 3 columns need 3 rows, the last one partly filled with
    // background.
    const int rows = int((cells.size() + size_t(columns) - 1) / size_t(columns));
    const int scale = LabelScale(cw);
    const int gap = 2 * scale;
    const int labelHeight = layout.labels ? (kGlyphHeight + 4) * scale : 0;

    // One more gap than there are columns, so the outer edges get one too. Four cells 240 wide use
    // scale 2 and gap 4: 960 + 20 = 980 pixels.
    sheet.width = columns * cw + (columns + 1) * gap;
    sheet.height = rows * (ch + labelHeight) + (rows + 1) * gap;
    sheet.rgba.resize(size_t(sheet.width) * sheet.height * 4);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = layout.background.r;
        sheet.rgba[i + 1] = layout.background.g;
        sheet.rgba[i + 2] = layout.background.b;
        sheet.rgba[i + 3] = 255;
    }
    // Approximate brightness with green weighted most, choosing light ink on dark ground and dark
    // on light. For 28, 28, 36 it is (84 + 168 + 36) / 10 = 28, so the light ink is used.
    const int luma = (layout.background.r * 3 + layout.background.g * 6 + layout.background.b) / 10;
    const Rgb ink = luma < 128 ? Rgb{230, 230, 235} : Rgb{20, 20, 24};

    for (size_t n = 0; n < cells.size(); ++n) {
        const vyrhost::Image& cell = cells[n].image;
        const int left = gap + int(n % size_t(columns)) * (cw + gap);
        const int top = gap + int(n / size_t(columns)) * (ch + labelHeight + gap);
        for (int y = 0; y < ch && y < cell.height; ++y) {
            // The layout counts rows from the top while at() is addressed from the bottom, so both
            // source and destination rows are flipped. Flipping only one would turn the cells
            // upside down.
            const uint8_t* src = cell.at(0, cell.height - 1 - y);
            uint8_t* dst = sheet.at(left, sheet.height - 1 - (top + y));
            std::copy(src, src + size_t(std::min(cw, cell.width)) * 4, dst);
        }
        if (!layout.labels) continue;
        const std::string text = FitText(cells[n].label, scale, cw);
        DrawText(sheet, left + (cw - TextWidth(text, scale)) / 2, top + ch + 2 * scale, text, scale, ink);
    }
    return sheet;
}

}  // namespace vyrrender
