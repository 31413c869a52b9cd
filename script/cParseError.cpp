#include "script/cParseError.h"

#include <cstdio>

namespace
{

constexpr size_t kBufferSize = 2048;

} // namespace

cParseError::cParseError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Format(format, args);
    va_end(args);
}

cParseError::cParseError(Uint32 code, const char* format, ...) : mCode(code)
{
    va_list args;
    va_start(args, format);
    _Format(format, args);
    va_end(args);
}

void cParseError::_Format(const char* format, va_list args)
{
    // A buffer of each error's own, so errors may be made on any thread.
    char buffer[kBufferSize];
    vsnprintf(buffer, sizeof(buffer), format, args);
    mMessage = buffer;
}
