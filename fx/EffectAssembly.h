// Building the program texts of an effect from the shared shader library,
// the effect's own source and the framework's main wrapper.
#pragma once

#include <string>

namespace vyr {

struct FeatureSwitches {
    bool genericInertia = false;
    bool make3D = false;
    bool motionReveal = false;
    bool brand = false;
};

// The main program's base text: switch block, main prelude, fx math wrappers,
// then the safety-rewritten library + effect text + inertia taps + main
// wrapper. The effect's first "void main()" becomes fxMainVyr and every
// "i_uv" reads fxUV.
std::string BuildMainBaseText(const std::string& effectSource, const FeatureSwitches& switches);

// Base texts of the pre and state programs: the effect's own main is kept but
// renamed out of the way, and a one-line main calls fxPre / fxState.
std::string BuildPreBaseText(const std::string& effectSource);
std::string BuildStateBaseText(const std::string& effectSource);

// The shared library as effect programs get it: the FX_* numbers it shares
// with the framework's C++, then its text.
std::string LibraryText();

// The four "#define FX_..." lines, joined by line breaks, without a final one.
std::string SwitchBlock(const FeatureSwitches& switches);

// Test seam: programs built after ShortcutsForTesting(false) compute every
// term as the formulas are written (FX_SHORTCUTS 0), to compare with the
// default; ShortcutsOn says which way the next program is built.
void ShortcutsForTesting(bool on);
bool ShortcutsOn();

// Replaces the first occurrence only; returns whether one was found.
bool ReplaceFirst(std::string& text, const std::string& from, const std::string& to);
// Replaces every occurrence, continuing after each replacement.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

}  // namespace vyr
