/*
 * Reads the description of each parameter from the host and prints the list as aligned text,
 * Markdown or tab-separated values. QueryParams gathers everything into ParamInfo records first,
 * so the formatters work on plain data and need no host. FormatParams chooses the formatter, and
 * all three share FormatFloat for numbers, TypeName for types and IsTextType to decide where a
 * dash replaces a number. The formatters differ mainly in how they keep a name or an entry list
 * from breaking the layout.
 */
#include "tools/render/ParamTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyrrender {

namespace {

// Plugins answer 0xFFFFFFFF for "no such thing"; a count that large is never real.
uint32_t SaneCount(uint32_t n) { return n > 100000 ? 0 : n; }

// An option whose default is 1 and whose entry "Soft" has the value 1 shows "1 (Soft)"; without an
// exact match the number stands alone.
std::string DefaultText(const ParamInfo& p) {
    if (IsTextType(p.type)) return "-";
    std::string text = FormatFloat(p.defaultValue);
    for (const ParamEntry& e : p.entries)
        if (e.value == p.defaultValue) return text + " (" + e.name + ")";
    return text;
}

std::string RangeText(const ParamInfo& p) {
    if (IsTextType(p.type)) return "-";
    return FormatFloat(p.min) + " to " + FormatFloat(p.max);
}

std::string EntriesText(const ParamInfo& p) {
    std::string out;
    for (const ParamEntry& e : p.entries) out += (out.empty() ? "" : ", ") + e.name + "=" + FormatFloat(e.value);
    return out;
}

// A bare | would end the cell early, so "a|b" becomes "a\|b"; an empty text becomes one space.
std::string MarkdownCell(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out.empty() ? " " : out;
}

std::string Pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string FormatText(const std::vector<ParamInfo>& params) {
    const std::vector<std::string> header = {"#", "Name", "Display name", "Type", "Default", "Range", "Entries"};
    std::vector<std::vector<std::string>> rows;
    for (const ParamInfo& p : params)
        rows.push_back({std::to_string(p.index), p.name, p.displayName, TypeName(p.type), DefaultText(p), RangeText(p),
                        EntriesText(p)});
    // Widths are counted in bytes over the header and all rows, so no cell overruns its column.
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        width[c] = header[c].size();
        for (const auto& r : rows) width[c] = std::max(width[c], r[c].size());
    }
    size_t entriesColumn = 0;
    // The last column is left out, and the 2 matches the gap added when cells are padded below, so
    // continued lines start exactly under Entries.
    for (size_t c = 0; c + 1 < header.size(); ++c) entriesColumn += width[c] + 2;
    // Long entry lists continue on lines of their own under the column.
    const size_t lineLimit = std::max<size_t>(entriesColumn + 30, 118);

    // Lays out one row. Items gather in current until the next one would pass lineLimit, which is
    // 118 with the Entries column at 60 and 130 with it at 100.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c + 1 < cells.size(); ++c) out += Pad(cells[c], width[c] + 2);
        std::string entries = cells.back();
        std::string current;
        size_t pos = 0;
        while (pos < entries.size()) {
            size_t next = entries.find(", ", pos);
            // The comma stays with its item and the space is dropped: "Off=0, On=1" splits into
            // "Off=0," and "On=1".
            const std::string item = entries.substr(pos, next == std::string::npos ? std::string::npos : next - pos + 1);
            pos = next == std::string::npos ? entries.size() : next + 2;
            const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
            // An empty current never causes a break, so an item longer than the limit is still
            // placed, on a line of its own.
            if (!current.empty() && out.size() - lineStart + current.size() + 1 + item.size() > lineLimit) {
                out += current + "\n" + std::string(entriesColumn, ' ');
                current.clear();
            }
            current += (current.empty() ? "" : " ") + item;
        }
        out += current;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::string out = line(header);
    std::vector<std::string> rule;
    for (size_t c = 0; c < header.size(); ++c) rule.push_back(std::string(header[c].size(), '-'));
    out += line(rule);
    for (const auto& r : rows) out += line(r);
    return out;
}

std::string FormatMarkdown(const std::vector<ParamInfo>& params) {
    std::string out = "| # | Name | Display name | Type | Default | Range | Entries (name=value) |\n"
                      "|---|---|---|---|---|---|---|\n";
    for (const ParamInfo& p : params) {
        out += "| " + std::to_string(p.index) + " | " + MarkdownCell(p.name) + " | " + MarkdownCell(p.displayName) +
               " | " + TypeName(p.type) + " | " + MarkdownCell(DefaultText(p)) + " | " + RangeText(p) + " | " +
               MarkdownCell(EntriesText(p)) + " |\n";
    }
    return out;
}

// A tab or line break inside a name would split the record, so each one becomes a space.
std::string TsvField(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// One line per parameter: index, name, display name, type name, type code,
// default, min, max, then one "entry=value" field per option entry.
std::string FormatTsv(const std::vector<ParamInfo>& params) {
    std::string out = "index\tname\tdisplay_name\ttype\ttype_code\tdefault\tmin\tmax\tentries...\n";
    for (const ParamInfo& p : params) {
        out += std::to_string(p.index) + "\t" + TsvField(p.name) + "\t" + TsvField(p.displayName) + "\t" +
               TypeName(p.type) + "\t" + std::to_string(p.type) + "\t";
        // Three dashes stand for default, min and max, so entries start at the ninth field for
        // every type.
        out += IsTextType(p.type) ? "-\t-\t-"
                                  : FormatFloat(p.defaultValue) + "\t" + FormatFloat(p.min) + "\t" + FormatFloat(p.max);
        for (const ParamEntry& e : p.entries) out += "\t" + TsvField(e.name) + "=" + FormatFloat(e.value);
        out += "\n";
    }
    return out;
}

}  // namespace

std::vector<ParamInfo> QueryParams(vyrhost::Host& host) {
    std::vector<ParamInfo> out;
    // A count above 100000 becomes 0, so a "no such thing" answer gives an empty table instead of
    // a huge loop.
    const uint32_t n = SaneCount(host.paramCount());
    for (uint32_t i = 0; i < n; ++i) {
        ParamInfo p;
        p.index = i;
        p.name = host.paramName(i);
        p.displayName = host.paramDisplayName(i);
        p.type = host.paramType(i);
        // The host is not asked for a numeric default of a text type; the formatters print a dash
        // there, so this 0 is not shown.
        p.defaultValue = IsTextType(p.type) ? 0.f : host.paramDefault(i);
        const RangeStruct r = host.paramRange(i);
        p.min = r.min;
        p.max = r.max;
        if (p.type == FF_TYPE_OPTION) {
            const uint32_t count = SaneCount(host.elementCount(i));
            for (uint32_t e = 0; e < count; ++e) p.entries.push_back({host.elementName(i, e), host.elementValue(i, e)});
        }
        out.push_back(std::move(p));
    }
    return out;
}

bool IsTextType(uint32_t type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

std::string TypeName(uint32_t type) {
    switch (type) {
        case 0: return "boolean";
        case 1: return "event";
        case 2: return "red";
        case 3: return "green";
        case 4: return "blue";
        case 5: return "x position";
        case 6: return "y position";
        case 10: return "standard";
        case 11: return "option";
        case 12: return "buffer";
        case 13: return "integer";
        case 14: return "file";
        case 100: return "text";
        case 200: return "hue";
        case 201: return "saturation";
        case 202: return "brightness";
        case 203: return "alpha";
        default: return "type " + std::to_string(type);
    }
}

// Adds one significant digit at a time until strtof gives back the same float. 0.6 passes at one
// digit; 100 prints as "1e+02" at one and two digits and is taken at three.
std::string FormatFloat(float v) {
    char buf[48];
    // Plain decimals read best in a table; an exponent only where nothing else fits.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, double(v));
        if (std::strtof(buf, nullptr) == v && std::strchr(buf, 'e') == nullptr) return buf;
    }
    // Reached when no plain form of up to nine digits matches, as with 0.00001, which becomes
    // "1e-05". Nine significant digits are enough to identify any finite float, so such a value
    // always finds its text here.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

// On an unknown name out keeps the value it had.
bool ParseTableFormat(const std::string& text, TableFormat& out) {
    if (text == "text") out = TableFormat::Text;
    else if (text == "markdown" || text == "md") out = TableFormat::Markdown;
    else if (text == "tsv") out = TableFormat::Tsv;
    else return false;
    return true;
}

std::string FormatParams(const std::vector<ParamInfo>& params, TableFormat format) {
    switch (format) {
        case TableFormat::Markdown: return FormatMarkdown(params);
        case TableFormat::Tsv: return FormatTsv(params);
        default: return FormatText(params);
    }
}

}  // namespace vyrrender
