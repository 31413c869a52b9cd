#pragma once

#include <cstdarg>
#include <string>

// The library's own printf-style formatter: appends the formatted text to out.
void PXVFormat(std::string& out, const char* format, va_list args);
void PXFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
