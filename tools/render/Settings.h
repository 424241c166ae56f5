// Turning the render command's text arguments into values: the output size
// and the --set NAME=VALUE assignments, which are resolved against the
// parameters the plugin reports.
#pragma once

#include <string>

#include "tools/host/HeadlessHost.h"

namespace vyrrender {

// "640x360" -> 640, 360.
bool ParseSize(const std::string& text, int& width, int& height, std::string& error);

// A whole-string decimal number ("0.5", "-2", "1e3"); false for anything else.
bool ParseNumber(const std::string& text, double& value);

struct Assignment {
    std::string name;
    std::string value;
};

// Splits "NAME=VALUE" at the first '='.
bool ParseAssignment(const std::string& text, Assignment& out, std::string& error);

// Sets one parameter on a live instance. Option parameters take the text of
// one of their entries or a number; text and file parameters take the text
// itself; every other type takes a number.
bool ApplyAssignment(vyrhost::Host& host, void* instance, const Assignment& a, std::string& error);

}  // namespace vyrrender
