/*
 * Rewrites shader text by plain search, one pass per guarded word over a single working copy,
 * swapping just the name in front of a call's parenthesis and leaving its arguments alone.
 */
#include "fx/SafeCalls.h"

#include <cstring>

namespace vyr {

namespace {

bool ContinuesName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

void ReplaceCalls(std::string& text, const char* word, const char* replacement) {
    const size_t wordLen = std::strlen(word);
    const size_t replacementLen = std::strlen(replacement);
    size_t p = text.find(word);
    while (p != std::string::npos) {
        bool replaced = false;
        // At p == 0 there is no character on the left to test. Elsewhere the test keeps
        // inversesqrt( whole, because its sqrt follows an e.
        if (p == 0 || !ContinuesName(text[p - 1])) {
            size_t q = p + wordLen;
            while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
            if (q < text.size() && text[q] == '(') {
                text.replace(p, wordLen, replacement);
                replaced = true;
            }
        }
        // Resuming right after the new name, not after the whole call, lets nested calls be found:
        // pow(pow(a, b), c) becomes fxPow(fxPow(a, b), c).
        p = text.find(word, replaced ? p + replacementLen : p + 1);
    }
}

}  // namespace

std::string SafeCalls(const std::string& text) {
    // log2 before log: the "(" check already keeps log2 calls out of the log
    // pass, and the order keeps that true for any text.
    static const char* const kPasses[][2] = {
        {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"}, {"pow", "fxPow"},
        {"atan", "fxAtan"},             {"log2", "fxLog2"},           {"log", "fxLog"},
    };
    std::string out = text;
    for (const auto& pass : kPasses) ReplaceCalls(out, pass[0], pass[1]);
    return out;
}

}  // namespace vyr
