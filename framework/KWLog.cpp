#include "framework/KWLog.h"

#include "util/PXFormat.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void KWLogError(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    PXVFormat(text, format, args);
    va_end(args);
    std::fputs(text.c_str(), stderr);
}
