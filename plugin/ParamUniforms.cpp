/*
 * Walks the parameter list in index order and groups neighbours by type, once to write GLSL
 * declarations and once to upload values. Both walks must test the same groups in the same order
 * and step equally far, or a value would be sent with a type its uniform was not declared with. A
 * group takes the name of its first parameter.
 */
#include "plugin/ParamUniforms.h"

#include <cmath>

namespace vyr {

namespace {

// A run cut short by the end of the list does not match, so its members are handled one by one.
bool IsRun(const ParamList& p, size_t i, std::initializer_list<uint32_t> types) {
    size_t k = 0;
    for (uint32_t t : types) {
        if (i + k >= p.size() || p[i + k]->GetType() != t) return false;
        ++k;
    }
    return true;
}

bool IsRgb(const ParamList& p, size_t i) { return IsRun(p, i, {FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE}); }
bool IsHsba(const ParamList& p, size_t i) {
    return IsRun(p, i, {FF_TYPE_HUE, FF_TYPE_SATURATION, FF_TYPE_BRIGHTNESS, FF_TYPE_ALPHA});
}

void HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    if (h == 1.0f) h = 0.0f;
    float hh = std::fmod(h * 6.0f, 6.0f);
    if (!(hh >= 0.0f)) hh = hh < 0.0f ? hh + 6.0f : 0.0f;  // negative wraps; NaN counts as red
    // A tiny negative hue can round up to exactly 6 when wrapped; the remainder brings it back to
    // sector 0, red.
    int sector = int(hh) % 6;
    float f = hh - std::floor(hh);
    // Hue 0.25 with s = v = 1 gives hh 1.5, sector 1, f 0.5, q 0.5 and p 0, so the colour is (0.5,
    // 1, 0).
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
}

}  // namespace

float ShaderSafe(float v) {
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    if (!(v == v)) return 0.0f;
    return v > 1e6f ? 1e6f : (v < -1e6f ? -1e6f : v);
}

std::string ParamUniformDeclarations(const ParamList& params) {
    std::string out;
    for (size_t i = 0; i < params.size();) {
        const auto& p = *params[i];
        if (IsRgb(params, i)) {
            out += "uniform vec3 " + p.GetName() + ";\n";
            i += 3;
        } else if (IsHsba(params, i)) {
            out += "uniform vec4 " + p.GetName() + ";\n";
            i += 4;
        } else if (p.GetType() == FF_TYPE_BOOLEAN || p.GetType() == FF_TYPE_EVENT) {
            out += "uniform bool " + p.GetName() + ";\n";
            i += 1;
        } else if (p.GetType() == FF_TYPE_BUFFER) {
            i += 1;
        } else {
            out += "uniform float " + p.GetName() + ";\n";
            i += 1;
        }
    }
    return out;
}

void SendParamUniforms(const ParamList& params, gl::Shader& shader) {
    for (size_t i = 0; i < params.size();) {
        const auto& p = *params[i];
        if (IsRgb(params, i)) {
            shader.Set(p.GetName(), ShaderSafe(params[i]->GetValue()), ShaderSafe(params[i + 1]->GetValue()),
                       ShaderSafe(params[i + 2]->GetValue()));
            i += 3;
        } else if (IsHsba(params, i)) {
            float r, g, b;
            HsvToRgb(ShaderSafe(params[i]->GetValue()), ShaderSafe(params[i + 1]->GetValue()),
                     ShaderSafe(params[i + 2]->GetValue()), r, g, b);
            // Clamped again because the conversion multiplies: inputs each within 1e6 can yield
            // about 1e12.
            shader.Set(p.GetName(), ShaderSafe(r), ShaderSafe(g), ShaderSafe(b), ShaderSafe(params[i + 3]->GetValue()));
            i += 4;
        } else if (p.GetType() == FF_TYPE_BOOLEAN || p.GetType() == FF_TYPE_EVENT) {
            // Any nonzero value counts as true, negatives and NaN included.
            shader.Set(p.GetName(), p.GetValue() != 0.0f ? 1 : 0);
            i += 1;
        } else if (p.GetType() == FF_TYPE_BUFFER) {
            i += 1;
        } else {
            shader.Set(p.GetName(), ShaderSafe(p.GetValue()));
            i += 1;
        }
    }
}

}  // namespace vyr
