// Contact sheets: one parameter varied across a grid of cells, each cell a
// separate render of the same footage, so settings can be compared at a
// glance. --sheet names the parameter and which values it takes:
//
//   Palette                 every entry of an option parameter
//   Material=Fragment..Digital   a run of entries, in the plugin's order
//   Palette=Gold,Mono       the entries listed
//   Strokes                 a range parameter across its range
//   Strokes=1,3,5           the values listed
//   Halftone=0..1:5         five values from 0 to 1, ends included
#pragma once

#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"
#include "tools/render/ImageOps.h"
#include "tools/render/Settings.h"

namespace vyrrender {

struct Variation {
    Assignment assignment;  // applied after the preset and --set
    std::string label;      // shown under the cell
};

// Resolves the --sheet text against the parameters the plugin reports.
bool ParseSheetVariations(vyrhost::Host& host, const std::string& text, std::vector<Variation>& out, std::string& error);

// "36" or "12,24,36": frame numbers, 0 or more each.
bool ParseFrameList(const std::string& text, std::vector<int>& frames, std::string& error);

struct SheetCell {
    vyrhost::Image image;  // already laid over the background
    std::string label;
};

struct SheetLayout {
    int columns = 1;
    bool labels = true;
    Rgb background;
};

// Cells in reading order, all of one size, with a small gap around each and
// the label (cut to the cell's width) centred underneath.
vyrhost::Image ComposeSheet(const std::vector<SheetCell>& cells, const SheetLayout& layout);

// The scale of the label font for a cell width: 1 for small cells, 2 from 200
// pixels on.
int LabelScale(int cellWidth);

}  // namespace vyrrender
