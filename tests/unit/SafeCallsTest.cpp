/*
 * Runs a table of GLSL snippets through the rewriter that swaps guarded wrappers in for certain
 * built-in calls, and compares each result with the expected text. The same table feeds a second
 * test that rewrites each result once more and expects no change, so a new row is checked both
 * ways.
 */
#include <gtest/gtest.h>

#include "fx/SafeCalls.h"

namespace {

struct Case {
    const char* name;
    const char* in;
    const char* out;
};

// A word is rewritten only when blanks or tabs at most stand between it and an opening
// parenthesis. A newline there leaves pow alone, and so does a letter, digit, underscore or dot
// directly before the word. Comments are not skipped, which is why one of the rows changes inside
// a comment.
const Case kCases[] = {
    {"plain call", "x = sqrt(y);", "x = fxSqrt(y);"},
    {"blanks and tabs stay", "a = pow \t (b, 2.0);", "a = fxPow \t (b, 2.0);"},
    {"parenthesis on the next line", "a = pow\n(b, 2.0);", "a = pow\n(b, 2.0);"},
    {"call inside a comment", "// use smoothstep(a, b, x) here", "// use fxSmoothstep(a, b, x) here"},
    {"word in prose", "// normalize the vector", "// normalize the vector"},
    {"inversesqrt untouched", "r = inversesqrt(d);", "r = inversesqrt(d);"},
    {"log2 not caught by log", "a = log2(x) + log(y);", "a = fxLog2(x) + fxLog(y);"},
    {"name ending in a guarded word", "mySqrt(x); my_sqrt(x); v2pow(x); s.pow(x);",
     "mySqrt(x); my_sqrt(x); v2pow(x); s.pow(x);"},
    {"name beginning with a guarded word", "powBlend(x); sqrt2(x); logistic(x); atan2(y, x);",
     "powBlend(x); sqrt2(x); logistic(x); atan2(y, x);"},
    {"text ending in a guarded word", "float v = sqrt", "float v = sqrt"},
    {"text ending after blanks", "v = sqrt  ", "v = sqrt  "},
    {"at the very start", "normalize(v)", "fxNormalize(v)"},
    {"after an operator", "1.0-atan(y,x)*2.0", "1.0-fxAtan(y,x)*2.0"},
    {"every guarded word",
     "smoothstep(a,b,c) normalize(v) sqrt(x) pow(x,y) atan(y,x) log2(x) log(x)",
     "fxSmoothstep(a,b,c) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) fxLog2(x) fxLog(x)"},
    {"nested calls", "sqrt(sqrt(x))", "fxSqrt(fxSqrt(x))"},
    {"already rewritten", "fxSqrt(x) fxLog2(y)", "fxSqrt(x) fxLog2(y)"},
    {"other built-ins untouched", "exp(x) length(v) log10(x)", "exp(x) length(v) log10(x)"},
};

TEST(SafeCalls, RewritesOnlyCallsOfTheGuardedBuiltins) {
    for (const Case& c : kCases) EXPECT_EQ(vyr::SafeCalls(c.in), c.out) << c.name;
}

TEST(SafeCalls, IsIdempotent) {
    for (const Case& c : kCases) {
        const std::string once = vyr::SafeCalls(c.in);
        EXPECT_EQ(vyr::SafeCalls(once), once) << c.name;
    }
}

}  // namespace
