/*
 * Converts command-line text into sizes, numbers and name/value pairs, and applies such a pair to
 * a plugin instance. The parsers touch no plugin; ApplyAssignment looks the name up in the host,
 * reads the parameter's type and picks the setter from it. Failures return false, and all but
 * ParseNumber also leave a message in error that names the offending text.
 */
#include "tools/render/Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vyrrender {

namespace {

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

// Digits only, so signs, blanks and a second 'x' are refused. The six-character limit keeps atoi
// far from overflow. out may already be written when the range check fails.
bool ParseDimension(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return out > 0 && out <= 16384;
}

// Plugins answer 0xFFFFFFFF for "no such thing"; a count that large is never real.
uint32_t SaneCount(uint32_t n) { return n > 100000 ? 0 : n; }

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || !ParseDimension(text.substr(0, x), width) ||
        !ParseDimension(text.substr(x + 1), height)) {
        error = "--size '" + text + "' is not WIDTHxHEIGHT with both between 1 and 16384 (e.g. 640x360)";
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reports overflow only through errno, which it never resets itself, so a stale ERANGE
    // would reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    // strtod also takes hex floats and leading blanks; a number here is plain decimal.
    if (text.find_first_of("xXpP \t") != std::string::npos) return false;
    value = v;
    return true;
}

bool ParseAssignment(const std::string& text, Assignment& out, std::string& error) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set '" + text + "' is not NAME=VALUE";
        return false;
    }
    out.name = text.substr(0, eq);
    out.value = text.substr(eq + 1);
    return true;
}

// The instance must be live. An unknown name lists the known ones, so a typing error can be
// corrected from the message alone.
bool ApplyAssignment(vyrhost::Host& host, void* instance, const Assignment& a, std::string& error) {
    const int index = host.paramIndex(a.name);
    if (index < 0) {
        std::vector<std::string> known;
        const uint32_t n = SaneCount(host.paramCount());
        for (uint32_t i = 0; i < n; ++i) known.push_back(host.paramName(i));
        error = "unknown parameter '" + a.name + "'; known: " + (known.empty() ? "(none)" : Join(known));
        return false;
    }
    const uint32_t i = uint32_t(index);
    const uint32_t type = host.paramType(i);

    uint32_t result = FF_FAIL;
    if (type == FF_TYPE_OPTION) {
        std::vector<std::string> entries;
        const uint32_t n = SaneCount(host.elementCount(i));
        bool found = false;
        // Entry text is tried before a number. With entries "1" and "2", the value "2" sends the
        // second entry's own value, whatever that is; only text matching no entry is sent as a raw
        // number. Entries gathered on the way serve the error message, which is reached only after
        // the whole list was searched.
        for (uint32_t e = 0; e < n && !found; ++e) {
            const std::string name = host.elementName(i, e);
            entries.push_back(name);
            if (name == a.value) {
                result = host.setParam(instance, i, host.elementValue(i, e));
                found = true;
            }
        }
        double number = 0.0;
        if (!found) {
            if (!ParseNumber(a.value, number)) {
                error = "'" + a.value + "' is not an entry of " + a.name + "; entries: " +
                        (entries.empty() ? "(none)" : Join(entries));
                return false;
            }
            result = host.setParam(instance, i, float(number));
        }
    } else if (type == FF_TYPE_TEXT || type == FF_TYPE_FILE) {
        result = host.setParamText(instance, i, a.value);
    } else {
        double number = 0.0;
        if (!ParseNumber(a.value, number)) {
            error = "value '" + a.value + "' for " + a.name + " is not a number";
            return false;
        }
        result = host.setParam(instance, i, float(number));
    }
    // Covers the three kinds of parameter: each branch above either returned early or stored the
    // plugin's answer here.
    if (result != FF_SUCCESS) {
        error = "the plugin refused " + a.name + "=" + a.value;
        return false;
    }
    return true;
}

}  // namespace vyrrender
