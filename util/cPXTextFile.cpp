/*
 * Reads and writes text by lines on top of the byte-based file, with two flags that decide how
 * bytes and characters map. Opening with read access probes the first two bytes and sets the
 * flags; ReadLine and WriteLine then follow them. Reading gathers units through _ReadUnit and
 * hands over UTF-8 or the raw bytes, while writing UTF-16 goes through _WriteUnits.
 */
#include "util/cPXTextFile.h"

#include "util/PXText.h"

#include <cstring>
#include <string>

cPXTextFile::cPXTextFile(const cPXString& path) : cPXFile(path) {}

bool cPXTextFile::Open(Uint32 access, Uint32 creation, Uint32 share)
{
    // For a file already open the base class decides alone, and the encoding found earlier stays
    // in force.
    if (IsOpen())
        return cPXFile::Open(access, creation, share);
    // The flags are cleared at each fresh opening, so _SetUTF16 has a lasting effect only when
    // called after it.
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
    std::u16string units;
    // Tells an empty line from the end of the file: a lone line feed gives true with an empty
    // line, and a last line without a line feed is still returned.
    bool any = false;
    Uint32 unit = 0;
    while (_ReadUnit(unit))
    {
        any = true;
        if (unit == '\n')
            break;
        units += static_cast<char16_t>(unit);
    }
    if (!any)
        return false;
    while (!units.empty() && units.back() == u'\r')
        units.pop_back();
    if (mUTF16)
        PXTextToUTF8(units.data(), static_cast<Uint32>(units.size()), kPXEncodingUTF16, line);
    else
    {
        // Each unit came from one byte here, so narrowing loses nothing.
        const std::string bytes(units.begin(), units.end());
        line.FromChar(bytes.data(), static_cast<Uint32>(bytes.size()));
    }
    return true;
}

bool cPXTextFile::WriteLine(const char* text, Uint32 length)
{
    if (!text)
        length = 0;
    if (!mUTF16)
        return WriteExact(text, length) && WriteExact("\r\n", 2);
    cPXString converted;
    PXStringFromUTF8(cPXString(text, static_cast<Sint32>(length)), kPXEncodingUTF16, converted);
    // The converted text is counted in bytes, two per unit.
    std::u16string units(converted.Strlen() / 2, u'\0');
    std::memcpy(units.data(), converted.ToChar(), units.size() * 2);
    units += u"\r\n";
    return _WriteUnits(units);
}

bool cPXTextFile::_ReadUnit(Uint32& unit)
{
    Uint8 bytes[2] = {};
    Uint32 count = mUTF16 ? 2 : 1;
    const Uint32 wanted = count;
    // A single byte left at the end of a UTF-16 file counts as the end.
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
