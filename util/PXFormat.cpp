#include "util/PXFormat.h"

#include <cstdio>

void PXVFormat(std::string& out, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
    out.resize(at + static_cast<size_t>(n));
}

void PXFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PXVFormat(out, format, args);
    va_end(args);
}
