#include "util/PXCRC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

// RFC 4880, section 6.1, one bit at a time.
Uint32 ReferenceCRC24(const Uint8* bytes, size_t length)
{
    Uint32 crc = 0xB704CE;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= static_cast<Uint32>(bytes[i]) << 16;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc <<= 1;
            if ((crc & 0x1000000) != 0)
            {
                crc ^= 0x1864CFB;
            }
        }
    }
    return crc & 0xFFFFFF;
}

Uint32 ReferenceCRC32MPEG2(const Uint8* bytes, size_t length)
{
    Uint32 crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= static_cast<Uint32>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 0x80000000) != 0 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
        }
    }
    return crc;
}

// Random bytes 1 to 255, so that a buffer can stand as a zero-terminated text.
std::vector<Uint8> RandomText(std::mt19937& random, size_t length)
{
    std::vector<Uint8> bytes(length + 1, 0);
    for (size_t i = 0; i < length; ++i)
    {
        bytes[i] = static_cast<Uint8>(1 + random() % 255);
    }
    return bytes;
}

} // namespace

TEST(CRC, PublishedCheckValues)
{
    const char* check = "123456789";
    EXPECT_EQ(PXCRC32(check, 9), 0x0376E6E7u);
    EXPECT_EQ(PXStringCRC24(check, false), 0x21CF02u);
    EXPECT_EQ(ReferenceCRC24(reinterpret_cast<const Uint8*>(check), 9), 0x21CF02u);
}

TEST(CRC, EmptyInputGivesTheInitialValue)
{
    EXPECT_EQ(PXCRC32("x", 0), 0xFFFFFFFFu);
    EXPECT_EQ(PXStringCRC24("", false), 0xB704CEu);
    EXPECT_EQ(PXStringCRC24(nullptr, true), 0xB704CEu);
}

TEST(CRC, TablesAgreeWithBitByBitReferences)
{
    std::mt19937 random(99);
    for (size_t length = 0; length < 300; length += 1 + length / 8)
    {
        const std::vector<Uint8> text = RandomText(random, length);
        EXPECT_EQ(PXCRC32(text.data(), static_cast<Uint32>(length)),
                  ReferenceCRC32MPEG2(text.data(), length))
            << length;
        EXPECT_EQ(PXStringCRC24(reinterpret_cast<const char*>(text.data()), false),
                  ReferenceCRC24(text.data(), length))
            << length;
    }
}

// Blocks of eight bytes enter at once: starts off any alignment and lengths around whole blocks
// must give what the byte-wise reference gives.
TEST(CRC, AnyStartAndLengthAgreeWithTheReference)
{
    std::mt19937 random(7);
    const std::vector<Uint8> bytes = RandomText(random, 5000);
    for (const size_t start : {0, 1, 3, 7})
        for (const size_t length : {7, 8, 9, 15, 16, 17, 63, 64, 65, 4093})
            EXPECT_EQ(PXCRC32(bytes.data() + start, static_cast<Uint32>(length)),
                      ReferenceCRC32MPEG2(bytes.data() + start, length))
                << start << " " << length;
}

TEST(CRC, FoldCaseLowerCasesAsciiLettersOnly)
{
    EXPECT_EQ(PXStringCRC24("AdvisorScript_01", true), PXStringCRC24("advisorscript_01", false));
    EXPECT_NE(PXStringCRC24("AdvisorScript_01", false), PXStringCRC24("advisorscript_01", false));
    const char* latin = "\xC3\x84Z[@";
    const char* folded = "\xC3\x84z[@";
    EXPECT_EQ(PXStringCRC24(latin, true),
              ReferenceCRC24(reinterpret_cast<const Uint8*>(folded), std::strlen(folded)));
}
