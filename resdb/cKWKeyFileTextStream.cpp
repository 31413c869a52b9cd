/*
 * Reads and writes a key file as text, where an entry looks like name[ 7, 3, 2 ]= 10, 20, with a
 * comma after each value. Reading goes byte by byte through _ReadChar into _ReadToken, which
 * gathers the text up to a terminator, and _ReadNumber converts that token with sscanf. Writing
 * formats each piece through _Write. Values carry no type of their own, so they must be read in
 * the order and with the types they were written.
 */
#include "resdb/cKWKeyFileTextStream.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "util/cPXString.h"

#include <cstdarg>
#include <cstdio>

bool cKWKeyFileTextStream::CanHold(Uint16, Uint16 count) const
{
    // Every value is ended by at least its comma.
    const Uint64 left = mSize > mPosition ? mSize - mPosition : 0;
    // This is a lower bound, as a key needs three commas. With 10 bytes left, 9 values pass and 10
    // do not.
    return count < left;
}

bool cKWKeyFileTextStream::_ReadChar(char& out)
{
    Uint8 byte = 0;
    // _Advance wants a byte after the one read; behind the last comma, the space that the writers
    // add is that byte.
    if (!_Advance(1) || !mRecord.ReadUint8(&byte))
        return false;
    out = static_cast<char>(byte);
    return true;
}

bool cKWKeyFileTextStream::_ReadToken(char terminator, std::string& token)
{
    token.clear();
    bool comment = false;
    char c = 0;
    while (true)
    {
        if (!_ReadChar(c))
            return false;
        // Tested before the terminator, so a comma inside a comment does not end the token. A line
        // feed alone does not end the comment.
        if (comment)
        {
            comment = c != '\r';
            continue;
        }
        if (c == ';')
            comment = true;
        else if (c == terminator)
            break;
        else if (c != '\n')
            token.push_back(c == '\r' || c == '\t' ? ' ' : c);
    }
    // Drops blanks left by the previous separator or line break; an all-blank token becomes empty.
    // Trailing blanks stay.
    token.erase(0, token.find_first_not_of(" \t"));
    return true;
}

template <typename T>
bool cKWKeyFileTextStream::_ReadNumber(const char* format, T& value, char terminator)
{
    std::string token;
    if (!_ReadToken(terminator, token))
        return false;
    T converted{};
    // Trailing blanks after the number are ignored, and an empty token counts as a failure. T must
    // be exactly the type the format names, hence the plain int, long long and double locals in
    // the callers.
    const bool read = std::sscanf(token.c_str(), format, &converted) == 1;
    value = read ? converted : T{};
    return read;
}

bool cKWKeyFileTextStream::ReadTag(cKWKeyFileTag& tag)
{
    std::string ignored;
    unsigned int id = 0;
    unsigned int type = 0;
    unsigned int count = 0;
    // The name before the bracket is read and thrown away, as is any text between ] and =. When no
    // [ is left, the first call fails.
    if (!_ReadToken('[', ignored) || !_ReadNumber("%u", id) || !_ReadNumber("%u", type) ||
        !_ReadNumber("%u", count, ']') || !_ReadToken('=', ignored))
        return false;
    tag.id = id;
    tag.type = static_cast<Uint16>(type);
    tag.count = static_cast<Uint16>(count);
    return true;
}

bool cKWKeyFileTextStream::ReadKey(cKWPersistResourceKey& value)
{
    return ReadUint32(value.type) && ReadUint32(value.group) && ReadUint32(value.instance);
}

bool cKWKeyFileTextStream::ReadString(cIKWString& value)
{
    std::string token;
    if (!_ReadToken(',', token))
        return false;
    value.FromChar(token.data(), static_cast<Uint32>(token.size()));
    return true;
}

bool cKWKeyFileTextStream::ReadFloat64(Float64& value)
{
    return _ReadNumber("%lf", value);
}

bool cKWKeyFileTextStream::ReadFloat32(Float32& value)
{
    double wide = 0;
    const bool read = _ReadNumber("%lf", wide);
    value = static_cast<Float32>(wide);
    return read;
}

bool cKWKeyFileTextStream::ReadSint64(Sint64& value)
{
    long long wide = 0;
    const bool read = _ReadNumber("%lld", wide);
    value = wide;
    return read;
}

bool cKWKeyFileTextStream::ReadUint64(Uint64& value)
{
    unsigned long long wide = 0;
    const bool read = _ReadNumber("%llu", wide);
    value = wide;
    return read;
}

bool cKWKeyFileTextStream::ReadSint32(Sint32& value)
{
    int number = 0;
    const bool read = _ReadNumber("%d", number);
    value = number;
    return read;
}

bool cKWKeyFileTextStream::ReadUint32(Uint32& value)
{
    unsigned int number = 0;
    const bool read = _ReadNumber("%u", number);
    value = number;
    return read;
}

// The narrow types keep the low bits of an unsigned scan.
bool cKWKeyFileTextStream::ReadSint16(Sint16& value)
{
    Uint32 number = 0;
    const bool read = ReadUint32(number);
    // A written -5 is scanned as 0xFFFFFFFB, whose low 16 bits, 0xFFFB, are -5 again.
    value = static_cast<Sint16>(number);
    return read;
}

bool cKWKeyFileTextStream::ReadUint16(Uint16& value)
{
    Uint32 number = 0;
    const bool read = ReadUint32(number);
    value = static_cast<Uint16>(number);
    return read;
}

bool cKWKeyFileTextStream::ReadSint8(Sint8& value)
{
    Uint32 number = 0;
    const bool read = ReadUint32(number);
    value = static_cast<Sint8>(number);
    return read;
}

bool cKWKeyFileTextStream::ReadUint8(Uint8& value)
{
    Uint32 number = 0;
    const bool read = ReadUint32(number);
    value = static_cast<Uint8>(number);
    return read;
}

bool cKWKeyFileTextStream::_Write(const char* format, ...)
{
    cPXString text;
    va_list args;
    va_start(args, format);
    text.VSprintf(format, args);
    va_end(args);
    return mRecord.WriteBytes(text.data(), text.Strlen());
}

bool cKWKeyFileTextStream::WriteTag(const cIKWString& name, const cKWKeyFileTag& tag)
{
    // 13 and 10 start the entry on a new line. An id of 0xFFFFFFFF is printed as -1, which the %u
    // scan in ReadTag turns back into 0xFFFFFFFF.
    return _Write("%c%c%s[ %d, %d, %d ]= ", 13, 10, name.ToChar(), static_cast<int>(tag.id),
                  tag.type, tag.count);
}

bool cKWKeyFileTextStream::WriteKey(const cKWPersistResourceKey& value)
{
    return WriteUint32(value.type) && WriteUint32(value.group) && WriteUint32(value.instance);
}

bool cKWKeyFileTextStream::WriteString(const cIKWString& value)
{
    return _Write("%s, ", value.ToChar());
}

bool cKWKeyFileTextStream::WriteFloat64(Float64 value)
{
    // %g keeps six significant digits and may use an exponent: 1234567 is written as 1.23457e+06,
    // a form the %lf scan accepts.
    return _Write("%g, ", value);
}

bool cKWKeyFileTextStream::WriteFloat32(Float32 value)
{
    return _Write("%f, ", static_cast<double>(value));
}

bool cKWKeyFileTextStream::WriteSint64(Sint64 value)
{
    return _Write("%lld, ", static_cast<long long>(value));
}

bool cKWKeyFileTextStream::WriteUint64(Uint64 value)
{
    return _Write("%llu, ", static_cast<unsigned long long>(value));
}

bool cKWKeyFileTextStream::WriteSint32(Sint32 value)
{
    return _Write("%d, ", value);
}

bool cKWKeyFileTextStream::WriteUint32(Uint32 value)
{
    return _Write("%u, ", value);
}

bool cKWKeyFileTextStream::WriteSint16(Sint16 value)
{
    return _Write("%d, ", value);
}

bool cKWKeyFileTextStream::WriteUint16(Uint16 value)
{
    return _Write("%u, ", value);
}

bool cKWKeyFileTextStream::WriteSint8(Sint8 value)
{
    // The value is promoted to int, so %d prints digits and not a character.
    return _Write("%d, ", value);
}

bool cKWKeyFileTextStream::WriteUint8(Uint8 value)
{
    return _Write("%u, ", value);
}
