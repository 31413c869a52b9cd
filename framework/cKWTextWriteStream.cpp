/*
 * Renders values as readable text and gathers it in mText. Numbers go through _Format and texts go
 * straight to _Put, which calls the WriteBytes of this class to append them. No separator is
 * added, so 12 followed by 34 reads as 1234.
 */
#include "framework/cKWTextWriteStream.h"

#include "util/PXFormat.h"

#include <cstdarg>
#include <cstring>
#include <string>

bool cKWTextWriteStream::_Format(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    PXVFormat(text, format, args);
    va_end(args);
    return _Put(text.data(), static_cast<Uint32>(text.size()));
}

bool cKWTextWriteStream::WriteSint8(Sint8 value)
{
    // The variable argument list promotes the value to int, so it prints as a number and not as a
    // character: 65 gives "65".
    return _Format("%d", value);
}

bool cKWTextWriteStream::WriteUint8(Uint8 value)
{
    return _Format("%u", value);
}

bool cKWTextWriteStream::WriteSint16(Sint16 value)
{
    return _Format("%d", value);
}

bool cKWTextWriteStream::WriteUint16(Uint16 value)
{
    return _Format("%u", value);
}

bool cKWTextWriteStream::WriteSint32(Sint32 value)
{
    return _Format("%d", value);
}

bool cKWTextWriteStream::WriteUint32(Uint32 value)
{
    return _Format("%u", value);
}

bool cKWTextWriteStream::WriteSint64(Sint64 value)
{
    return _Format("%lld", static_cast<long long>(value));
}

bool cKWTextWriteStream::WriteUint64(Uint64 value)
{
    return _Format("%llu", static_cast<unsigned long long>(value));
}

bool cKWTextWriteStream::WriteFloat32(Float32 value)
{
    // "%g" keeps six significant digits: 1234567 comes out as 1.23457e+06.
    return _Format("%g", static_cast<double>(value));
}

bool cKWTextWriteStream::WriteFloat64(Float64 value)
{
    return _Format("%g", value);
}

bool cKWTextWriteStream::WriteChars(const char* text)
{
    // A null text answers false without reaching _Put, so the stream is not marked failed.
    return text && _Put(text, static_cast<Uint32>(std::strlen(text)));
}

bool cKWTextWriteStream::WriteString(const cIKWString& text)
{
    return _Put(text.ToChar(), text.Strlen());
}

bool cKWTextWriteStream::WriteBytes(const void* data, Uint32 size)
{
    if (size > 0 && !data)
        return false;
    mText.Append(static_cast<const char*>(data), size);
    return true;
}
