#pragma once

#include "util/PXTypes.h"

#include <string>

// A tool's tip text with the count in place of its first integer conversion. The text is data:
// every other '%' stays text, so no text can read arguments that are not there.
std::string VYRToolTextWithCount(const char* format, Uint32 count);
