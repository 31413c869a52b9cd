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

// Blocks of eight bytes enter the tables at once, and the carry-less multiply folds blocks of 16
// and of 64 and takes the last partial block apart: starts off any alignment and lengths on and
// around every block size must give what the byte-wise reference gives, through both forms.
TEST(CRC, AnyStartAndLengthAgreeWithTheReference)
{
    std::mt19937 random(7);
    const std::vector<Uint8> bytes = RandomText(random, 5000);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (const size_t length : {319, 320, 321, 1023, 1024, 1025, 4093, 4095})
        lengths.push_back(length);
    for (size_t start = 0; start < 16; ++start)
        for (const size_t length : lengths)
        {
            const Uint32 expected = ReferenceCRC32MPEG2(bytes.data() + start, length);
            EXPECT_EQ(PXCRC32(bytes.data() + start, static_cast<Uint32>(length)), expected)
                << start << " " << length;
            EXPECT_EQ(PXCRC32ByTables(bytes.data() + start, static_cast<Uint32>(length)), expected)
                << start << " " << length;
        }
}

// Runs of zeros and of ones carry the starting value and the folded remainders through blocks
// whose own bits add nothing or everything.
TEST(CRC, UniformBytesAgreeWithTheReference)
{
    for (const Uint8 fill : {0x00, 0xFF, 0x80, 0x01})
        for (const size_t length : {16, 17, 31, 32, 47, 48, 63, 64, 65, 127, 128, 129, 250000})
        {
            const std::vector<Uint8> bytes(length, fill);
            EXPECT_EQ(PXCRC32(bytes.data(), static_cast<Uint32>(length)),
                      ReferenceCRC32MPEG2(bytes.data(), length))
                << int(fill) << " " << length;
        }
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
