#include "util/cPXTextFile.h"

#include <string>

namespace
{

constexpr Uint32 kReplacementChar = 0xFFFD;

void _AppendUTF8(Uint32 c, std::string& out)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One code point from UTF-8 at text[at]; a byte that starts no valid sequence is one
// replacement character.
Uint32 _DecodeUTF8(const unsigned char* text, size_t length, size_t& at)
{
    const unsigned char lead = text[at++];
    if (lead < 0x80)
        return lead;
    size_t extra = 0;
    Uint32 c = 0;
    Uint32 least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    }
    else
        return kReplacementChar;
    if (at + extra > length)
        return kReplacementChar;
    for (size_t i = 0; i < extra; ++i)
    {
        if ((text[at + i] & 0xC0) != 0x80)
            return kReplacementChar;
        c = (c << 6) | (text[at + i] & 0x3F);
    }
    at += extra;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacementChar;
    return c;
}

void _AppendUTF16(Uint32 c, std::u16string& out)
{
    if (c < 0x10000)
        out += static_cast<char16_t>(c);
    else
    {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

} // namespace

cPXTextFile::cPXTextFile(const cPXString& path) : cPXFile(path) {}

bool cPXTextFile::Open(Uint32 access, Uint32 creation, Uint32 share)
{
    if (IsOpen())
        return cPXFile::Open(access, creation, share);
    mUTF16 = false;
    mBigEndian = false;
    if (!cPXFile::Open(access, creation, share))
        return false;
    if ((access & kPXFileAccessRead) == 0)
        return true;
    Uint8 mark[2] = {};
    Uint32 count = sizeof(mark);
    if (Read(mark, count) && count == sizeof(mark) &&
        ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
    {
        mUTF16 = true;
        mBigEndian = mark[0] == 0xFE;
    }
    else
        SeekToStart();
    return true;
}

bool cPXTextFile::Open(const cPXString& path)
{
    return cPXFile::Open(path, kPXFileAccessRead);
}

bool cPXTextFile::Open()
{
    return Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead);
}

bool cPXTextFile::ReadLine(cIKWString& line)
{
    std::string text;
    bool any = false;
    Uint32 pending = 0;
    bool hasPending = false;
    for (;;)
    {
        Uint32 unit = 0;
        if (hasPending)
        {
            unit = pending;
            hasPending = false;
        }
        else if (!_ReadUnit(unit))
            break;
        any = true;
        if (unit == '\n')
            break;
        if (!mUTF16)
        {
            text += static_cast<char>(unit);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A high surrogate wants a low one next; anything else is read on its own.
            Uint32 low = 0;
            const bool more = _ReadUnit(low);
            if (more && low >= 0xDC00 && low <= 0xDFFF)
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            else
            {
                pending = low;
                hasPending = more;
                unit = kReplacementChar;
            }
        }
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            unit = kReplacementChar;
        _AppendUTF8(unit, text);
    }
    if (!any)
        return false;
    while (!text.empty() && text.back() == '\r')
        text.pop_back();
    line.FromChar(text.c_str(), static_cast<Uint32>(text.size()));
    return true;
}

bool cPXTextFile::WriteLine(const char* text, Uint32 length)
{
    if (!text)
        length = 0;
    if (!mUTF16)
        return WriteExact(text, length) && WriteExact("\r\n", 2);
    std::u16string units;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < length;)
        _AppendUTF16(_DecodeUTF8(bytes, length, at), units);
    units += u"\r\n";
    return _WriteUnits(units);
}

bool cPXTextFile::_ReadUnit(Uint32& unit)
{
    Uint8 bytes[2] = {};
    Uint32 count = mUTF16 ? 2 : 1;
    const Uint32 wanted = count;
    if (!Read(bytes, count) || count != wanted)
        return false;
    if (!mUTF16)
        unit = bytes[0];
    else
        unit = mBigEndian ? (bytes[0] << 8) | bytes[1] : bytes[0] | (bytes[1] << 8);
    return true;
}

bool cPXTextFile::_WriteUnits(const std::u16string& units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units)
    {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += mBigEndian ? high : low;
        bytes += mBigEndian ? low : high;
    }
    return WriteExact(bytes.data(), static_cast<Uint32>(bytes.size()));
}
