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

// Slice k gives what a byte followed by k zero bytes adds to the register, so eight bytes enter
// with eight independent look-ups instead of a chain of eight dependent ones.
constexpr std::array<std::array<Uint32, 256>, 8> MakeCRCSlices(Uint32 polynomial)
{
    std::array<std::array<Uint32, 256>, 8> slices{};
    slices[0] = MakeTable(polynomial);
    for (size_t k = 1; k < 8; ++k)
    {
        for (size_t byte = 0; byte < 256; ++byte)
        {
            const Uint32 previous = slices[k - 1][byte];
            slices[k][byte] = (previous << 8) ^ slices[0][previous >> 24];
        }
    }
    return slices;
}

constexpr std::array<std::array<Uint32, 256>, 8> kCRC32Slices = MakeCRCSlices(0x04C11DB7u);

Uint32 CRCReadUint32BE(const Uint8* p)
{
    return (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | Uint32(p[3]);
}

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
    const auto& t = kCRC32Slices;
    Uint32 crc = 0xFFFFFFFFu;
    Uint32 i = 0;
    for (; length - i >= 8; i += 8)
    {
        const Uint32 high = CRCReadUint32BE(bytes + i) ^ crc;
        const Uint32 low = CRCReadUint32BE(bytes + i + 4);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^
              t[4][high & 0xFF] ^ t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^
              t[1][(low >> 8) & 0xFF] ^ t[0][low & 0xFF];
    }
    for (; i < length; ++i)
    {
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ bytes[i]];
    }
    return crc;
}
