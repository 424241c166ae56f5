// The parameter reference: every parameter exactly as a host sees it, asked
// from the loaded plugin through plugMain (count, name, display name, type,
// default, range and option entries), and printed as an aligned table, a
// Markdown table (the README's reference) or tab-separated values.
#pragma once

#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"

namespace vyrrender {

struct ParamEntry {
    std::string name;
    float value = 0.f;
};

struct ParamInfo {
    uint32_t index = 0;
    std::string name;         // code 5
    std::string displayName;  // code 51
    uint32_t type = 0;        // code 15
    float defaultValue = 0.f; // code 6
    float min = 0.f, max = 1.f;  // code 41
    std::vector<ParamEntry> entries;  // codes 31, 35, 36
};

std::vector<ParamInfo> QueryParams(vyrhost::Host& host);

// "standard", "option", ... for the FFGL type codes; "type N" for others.
std::string TypeName(uint32_t type);

// The shortest decimal text that reads back as the same float ("0.6", "1").
std::string FormatFloat(float v);

// Text and file parameters have no number to show for a default or range.
bool IsTextType(uint32_t type);

enum class TableFormat { Text, Markdown, Tsv };
bool ParseTableFormat(const std::string& text, TableFormat& out);

std::string FormatParams(const std::vector<ParamInfo>& params, TableFormat format);

}  // namespace vyrrender
