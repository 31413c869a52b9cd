#include "util/PXCRC.h"

#include <array>

namespace
{

// Both CRCs run most significant bit first, so one table shape serves them: the register
// is kept left-aligned in 32 bits and a byte enters at the top.
constexpr std::array<Uint32, 256> MakeTable(Uint32 alignedPolynomial)
{
    std::array<Uint32, 256> table{};
    for (Uint32 byte = 0; byte < 256; ++byte)
    {
        Uint32 crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ alignedPolynomial : crc << 1;
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<Uint32, 256> kCRC24Table = MakeTable(0x864CFBu << 8);
constexpr std::array<Uint32, 256> kCRC32Table = MakeTable(0x04C11DB7u);

Uint8 LowerAscii(Uint8 c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Uint8>(c - 'A' + 'a') : c;
}

} // namespace

Uint32 PXStringCRC24(const char* text, bool foldCase)
{
    Uint32 crc = 0xB704CEu << 8;
    if (text != nullptr)
    {
        for (const char* p = text; *p != '\0'; ++p)
        {
            const Uint8 byte =
                foldCase ? LowerAscii(static_cast<Uint8>(*p)) : static_cast<Uint8>(*p);
            crc = (crc << 8) ^ kCRC24Table[(crc >> 24) ^ byte];
        }
    }
    return (crc >> 8) & 0xFFFFFFu;
}

Uint32 PXCRC32(const void* data, Uint32 length)
{
    const Uint8* bytes = static_cast<const Uint8*>(data);
    Uint32 crc = 0xFFFFFFFFu;
    for (Uint32 i = 0; i < length; ++i)
    {
        crc = (crc << 8) ^ kCRC32Table[(crc >> 24) ^ bytes[i]];
    }
    return crc;
}
