/*
 * Checks text handling across encodings: character boundaries, counting, conversion, decoding,
 * validity and Thai clusters. Small helpers turn literals into exactly sized buffers and wrap the
 * conversions, so that most tests are tables of bytes, encoding and expected result. Lengths are
 * in bytes, except that encoding 16 counts 16-bit units on both sides. The current code page is
 * one setting for the process that several tests change, and the fixture resets it after each
 * test.
 */
#include "util/PXText.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Exactly sized heap copies, so that AddressSanitizer sees any read past the given length.
std::vector<Uint8> Bytes(const std::string& text)
{
    return std::vector<Uint8>(text.begin(), text.end());
}

// Lays the units out as bytes in the machine's own order, so the buffer holds twice as many bytes
// as units. Callers pass the number of units as the length, not the size of this buffer.
std::vector<Uint8> EncodingUnits(const std::u16string& text)
{
    std::vector<Uint8> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const Uint16 unit = text[i];
        std::memcpy(bytes.data() + 2 * i, &unit, 2);
    }
    return bytes;
}

std::u16string ToUTF16(const std::string& text, Sint32 encoding)
{
    const std::vector<Uint8> source = Bytes(text);
    std::vector<Uint16> out(text.size() * 2 + 1);
    // Goes in as the room in units and comes back as the number written. The room exceeds what
    // these inputs need, so a short count points to the conversion and not to the buffer.
    Uint32 length = static_cast<Uint32>(out.size());
    const Uint32 consumed = PXConvertTextCore(source.data(), static_cast<Uint32>(source.size()),
                                              encoding, out.data(), length, kPXEncodingUTF16);
    // The whole source must be used up, broken bytes included, since those turn into replacement
    // characters.
    EXPECT_EQ(consumed, source.size());
    return std::u16string(out.begin(), out.begin() + length);
}

std::string FromUTF16(const std::u16string& text, Sint32 encoding)
{
    const std::vector<Uint8> source = EncodingUnits(text);
    // Eight bytes for each unit is more than any target encoding used here takes.
    std::string out(text.size() * 8, '\0');
    Uint32 length = static_cast<Uint32>(out.size());
    // The source length is in units, although the pointer is to bytes.
    const Uint32 consumed = PXConvertTextCore(source.data(), static_cast<Uint32>(text.size()),
                                              kPXEncodingUTF16, out.data(), length, encoding);
    EXPECT_EQ(consumed, text.size());
    out.resize(length);
    return out;
}

// Converts from the given encoding to UTF-8 through the string functions. The flag, if asked for,
// tells whether every character came over unharmed.
std::string ToUTF8(const std::string& text, Sint32 encoding, bool* lossless = nullptr)
{
    cPXString out;
    const bool complete = PXStringToUTF8(cPXString(text), encoding, out);
    if (lossless)
        *lossless = complete;
    return out.str();
}

// The reverse way: the text is UTF-8 and the encoding names the target.
std::string FromUTF8(const std::string& text, Sint32 encoding, bool* lossless = nullptr)
{
    cPXString out;
    const bool complete = PXStringFromUTF8(cPXString(text), encoding, out);
    if (lossless)
        *lossless = complete;
    return out.str();
}

// Every test leaves the process-wide code page as it found it: UTF-8.
class TextEncoding : public ::testing::Test
{
protected:
    // Setting "current" as the current page means going back to UTF-8, which
    // CurrentCodePageDecidesMinusOne verifies.
    void TearDown() override { PXSetCurrentEncoding(kPXEncodingCurrent); }
};

} // namespace

TEST_F(TextEncoding, LeadBytesAndTrailCounts)
{
    struct Case
    {
        Uint8 byte;
        Sint32 encoding;
        bool lead;
        Uint32 trail;
    };
    // In UTF-8 the bit pattern alone decides: C0 and C1 count as leads, and F8 to FD announce four
    // or five trail bytes, though conversion rejects such sequences. Page 932 has a gap: A0 and B1
    // stand alone between the lead ranges that end at 9F and resume at E0. Single-byte pages and
    // encoding 16 have no leads.
    const Case cases[] = {
        {0x41, 8, false, 0},     {0x80, 8, false, 0},   {0xBF, 8, false, 0},
        {0xC0, 8, true, 1},      {0xC1, 8, true, 1},    {0xC2, 8, true, 1},
        {0xDF, 8, true, 1},      {0xE0, 8, true, 2},    {0xEF, 8, true, 2},
        {0xF0, 8, true, 3},      {0xF7, 8, true, 3},    {0xF8, 8, true, 4},
        {0xFB, 8, true, 4},      {0xFC, 8, true, 5},    {0xFD, 8, true, 5},
        {0xFE, 8, false, 0},     {0xFF, 8, false, 0},   {0xE3, -2, true, 2},
        {0xE3, -1, true, 2},     {0x81, 932, true, 1},  {0x9F, 932, true, 1},
        {0xA0, 932, false, 0},   {0xB1, 932, false, 0}, {0xE0, 932, true, 1},
        {0xFC, 932, true, 1},    {0xFD, 932, false, 0}, {0x80, 936, false, 0},
        {0x81, 936, true, 1},    {0xFE, 936, true, 1},  {0xFF, 949, false, 0},
        {0xA4, 950, true, 1},    {0x84, 1361, true, 1}, {0xD4, 1361, false, 0},
        {0x81, 1252, false, 0},  {0xC3, 0, false, 0},   {0xC3, 16, false, 0},
        {0xE3, 28591, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.byte) << " in " << std::dec << c.encoding);
        EXPECT_EQ(PXIsLeadByte(c.byte, c.encoding), c.lead);
        EXPECT_EQ(PXGetTrailByteCount(c.byte, c.encoding), c.trail);
        // Despite its name this returns the number of trail bytes, not just yes or no.
        EXPECT_EQ(PXIsMultiByteLead(c.byte, c.encoding), c.trail);
    }
}

TEST_F(TextEncoding, CurrentCodePageDecidesMinusOne)
{
    EXPECT_EQ(PXGetCurrentEncoding(), kPXEncodingUTF8);
    PXSetCurrentEncoding(932);
    EXPECT_EQ(PXGetCurrentEncoding(), 932);
    // The same bytes now follow page 932, where 82 opens a pair and A0 does not.
    EXPECT_TRUE(PXIsLeadByte(0x82, kPXEncodingCurrent));
    EXPECT_FALSE(PXIsLeadByte(0xA0, kPXEncodingCurrent));
    EXPECT_EQ(ToUTF8("\x82\xA0", kPXEncodingCurrent), "\xE3\x81\x82");
    // The alias is stored as plain UTF-8, so a reader of the setting meets one value for both.
    PXSetCurrentEncoding(kPXEncodingUTF8Alias);
    EXPECT_EQ(PXGetCurrentEncoding(), kPXEncodingUTF8);
    PXSetCurrentEncoding(1252);
    PXSetCurrentEncoding(kPXEncodingCurrent);
    EXPECT_EQ(PXGetCurrentEncoding(), kPXEncodingUTF8);
    EXPECT_EQ(PXGetTextEncoding(), 8u);
    EXPECT_EQ(ReturnEight(), 8u);
}

TEST_F(TextEncoding, CharacterLengthsForwardAndBack)
{
    struct Case
    {
        const char* name;
        std::string text;
        Sint32 encoding;
        Uint32 first; // length of the character at the start
        Uint32 last;  // length of the character that ends the text
    };
    // A length is what the lead byte announces, cut at the first byte that cannot continue it or
    // at the end: E3 81 before "A" gives 2, not 3. Bytes that start nothing count as 1. In page
    // 932 a trail byte can look like a lead: 9F 9F 9F is a pair and a single from the front, so
    // the last character has length 1, and stepping back must find where the run begins to pair it
    // the same way.
    const Case cases[] = {
        {"empty", "", 8, 0, 0},
        {"ascii", "Ab", 8, 1, 1},
        {"two bytes", "\xC3\xA4", 8, 2, 2},
        {"three bytes", "\xE3\x81\x82", 8, 3, 3},
        {"four bytes", "\xF0\x9F\x98\x80", -2, 4, 4},
        {"five-byte form", "\xF8\x88\x80\x80\x80", 8, 5, 5},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", 8, 6, 6},
        {"C0 lead", "\xC0\x80", 8, 2, 2},
        {"cut two", "\xC3", 8, 1, 1},
        {"cut three", "\xE3\x81", 8, 2, 2},
        {"broken three",
         "\xE3\x81"
         "A",
         8, 2, 1},
        {"stray continuation", "\x80", 8, 1, 1},
        {"stray continuations", "\x80\x80", 8, 1, 1},
        {"extra continuation", "\xC3\x80\x80", 8, 2, 1},
        {"seven continuations", "\xE3\x80\x80\x80\x80\x80\x80", 8, 3, 1},
        {"no lead", "\xFE\xFF", 8, 1, 1},
        {"sjis pair", "\x82\xA0", 932, 2, 2},
        {"sjis ascii then pair", "A\x82\xA0", 932, 1, 2},
        {"sjis cut lead", "\x82", 932, 1, 1},
        {"sjis trail 5C", "\x83\x5C", 932, 2, 2},
        {"sjis trails look like leads", "\x88\x9F\x88\x9F", 932, 2, 2},
        {"sjis odd run", "\x9F\x9F\x9F", 932, 2, 1},
        {"sjis half-width kana", "\xB1\xB2", 932, 1, 1},
        {"gbk pair", "\xD6\xD0", 936, 2, 2},
        {"1252 has no pairs", "\x82\xA0", 1252, 1, 1},
        {"single-byte", "\xC3\xA4", 0, 1, 1},
        {"utf-16 units", "\xC3\xA4", 16, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> text = Bytes(c.text);
        const Uint32 size = static_cast<Uint32>(text.size());
        EXPECT_EQ(PXCharByteLength(text.data(), size, c.encoding), c.first);
        // Stepping back takes a pointer just past the text and the number of bytes that may be
        // read before it.
        EXPECT_EQ(PXPrevCharByteLength(text.data() + size, size, c.encoding), c.last);
    }
}

TEST_F(TextEncoding, LengthsStopAtTheGivenLength)
{
    const std::vector<Uint8> text = Bytes("\xE3\x81\x82\xE3\x81\x82");
    // A character cut by the length counts with the bytes that are there, 2 of its 3.
    EXPECT_EQ(PXCharByteLength(text.data(), 2, 8), 2u);
    EXPECT_EQ(PXCharByteLength(text.data(), 1, 8), 1u);
    // Only the last two bytes may be read, both continuations; their lead lies outside, so the
    // last one stands alone.
    EXPECT_EQ(PXPrevCharByteLength(text.data() + 6, 2, 8), 1u);
    // Asking for five characters within four bytes stops at the end and gives 4, with the cut
    // second character counted as one.
    EXPECT_EQ(PXCharsToBytes(text.data(), 5, 8, 4), 4u);
    EXPECT_EQ(PXNextElementLength(text.data(), 2, 8), 2u);
    const std::vector<Uint8> sjis = Bytes("\x82\xA0\x82");
    EXPECT_EQ(PXCharByteLength(sjis.data() + 2, 1, 932), 1u);
    EXPECT_EQ(PXCharsToBytes(sjis.data(), 9, 932, 3), 3u);
}

// Walking a text forward and backward must meet the same character boundaries, however broken
// the text, or an editor deletes half a character.
TEST_F(TextEncoding, ForwardAndBackwardWalksAgree)
{
    struct Case
    {
        std::string text;
        Sint32 encoding;
    };
    const Case cases[] = {
        {"a\xC3\xA4\xE3\x81\x82\xF0\x9F\x98\x80z", 8},
        {"\x80\xC3\xE3\x81"
         "A\xC3\x80\x80\xFE\xF8\x88\x80\x80\x80\x80\xE3",
         8},
        {"\xE0\xB8\x81\xE0\xB9\x88\xE0\xB8\xB3\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB9\x89\xE0\xB9\x8A"
         "a\xE0\xB9\x88\xE0\xB9\x88",
         8},
        {"\x88\x9F\x88\x9F"
         "a\x9F\x9F\x9F\xB1\x82\xA0\x82",
         932},
        {"\x81\x40\xFE\xFE\x80\xFF", 936},
    };
    using LengthFn = Uint32 (*)(const Uint8*, Uint32, Sint32);
    // Each forward step is paired with its backward partner, and both pairs run over every text:
    // first single characters, then elements, which may join Thai marks to their base.
    const std::pair<LengthFn, LengthFn> walks[] = {
        {PXCharByteLength, PXPrevCharByteLength},
        {PXNextElementLength, PXPrevElementLength},
    };
    for (const Case& c : cases)
    {
        const std::vector<Uint8> text = Bytes(c.text);
        const Uint32 size = static_cast<Uint32>(text.size());
        for (const auto& [next, prev] : walks)
        {
            std::vector<Uint32> forward;
            // Notes the start of each character. A step of 0 with bytes left would make this loop
            // endless, so each length must be at least 1.
            for (Uint32 at = 0; at < size; at += next(text.data() + at, size - at, c.encoding))
                forward.push_back(at);
            std::vector<Uint32> backward;
            for (Uint32 at = size; at > 0;)
            {
                // The step is taken before the position is noted, so this walk collects starts as
                // well; inserting at the front puts them in the ascending order of the first list.
                at -= prev(text.data() + at, at, c.encoding);
                backward.insert(backward.begin(), at);
            }
            EXPECT_EQ(forward, backward) << "in " << c.encoding;
            // The count is of characters, so it can be compared with the first pair only: an
            // element may hold several.
            if (next == PXCharByteLength)
            {
                EXPECT_EQ(PXCharCount(text.data(), size, c.encoding), forward.size());
            }
        }
    }
}

TEST_F(TextEncoding, CountsAndCharacterOffsets)
{
    const std::vector<Uint8> mixed = Bytes("a\xC3\xA4\xE3\x81\x82\xF0\x9F\x98\x80");
    const Uint32 size = static_cast<Uint32>(mixed.size());
    EXPECT_EQ(PXCharCount(mixed.data(), size, 8), 4u);
    EXPECT_EQ(PXCountCharacters(mixed.data(), size, -1), 4u);
    // Encoding 0 has one byte to a character, and encoding 16 takes the length as units, so both
    // return it unchanged.
    EXPECT_EQ(PXCharCount(mixed.data(), size, 0), size);
    EXPECT_EQ(PXCharCount(mixed.data(), size, 16), size);
    EXPECT_EQ(PXCharCount(mixed.data(), 0, 8), 0u);
    // The four characters take 1, 2, 3 and 4 bytes, which puts the boundaries at 0, 1, 3, 6 and
    // 10; a fifth character does not exist and the offset stays at 10.
    const Uint32 offsets[] = {0, 1, 3, 6, 10, 10};
    for (Uint32 count = 0; count < 6; ++count)
    {
        EXPECT_EQ(PXCharsToBytes(mixed.data(), count, 8, size), offsets[count]);
        EXPECT_EQ(PXTextUnitLength(mixed.data(), count, 8, size), offsets[count]);
    }
    const std::vector<Uint8> sjis = Bytes("a\x82\xA0"
                                          "b");
    EXPECT_EQ(PXCharCount(sjis.data(), 4, 932), 3u);
    EXPECT_EQ(PXCharsToBytes(sjis.data(), 2, 932, 4), 3u);
    // With encoding 16 the offset is in units: three characters are 3, not 6 bytes.
    EXPECT_EQ(PXCharsToBytes(mixed.data(), 3, 16, size), 3u);
}

TEST_F(TextEncoding, UTF8AndUTF16RoundTrip)
{
    const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB8\x81";
    // The text has characters of one, two, three and four bytes in UTF-8; the four-byte one needs
    // the pair D83D DE00 here.
    const std::u16string utf16 = {0x61, 0xE4, 0x20AC, 0xD83D, 0xDE00, 0x0E01};
    EXPECT_EQ(ToUTF16(utf8, 8), utf16);
    EXPECT_EQ(FromUTF16(utf16, 8), utf8);
    const std::vector<Uint8> units = EncodingUnits(utf16);
    cPXString out;
    // The return value is the number of UTF-8 bytes written.
    EXPECT_EQ(PXTextToUTF8(units.data(), static_cast<Uint32>(utf16.size()), 16, out), utf8.size());
    EXPECT_EQ(out.str(), utf8);
}

TEST_F(TextEncoding, CodePage1252RoundTripsThroughUTF8AndUTF16)
{
    struct Case
    {
        std::string page;
        std::string utf8;
    };
    // From A0 up the byte equals the code point, but 80 to 9F go to scattered places: 80 is the
    // euro sign, U+20AC, which takes three bytes in UTF-8.
    const Case cases[] = {
        {"\x80", "\xE2\x82\xAC"}, {"\x82", "\xE2\x80\x9A"}, {"\x8A", "\xC5\xA0"},
        {"\x8C", "\xC5\x92"},     {"\x99", "\xE2\x84\xA2"}, {"\x9F", "\xC5\xB8"},
        {"\xA0", "\xC2\xA0"},     {"\xE9", "\xC3\xA9"},     {"\xFF", "\xC3\xBF"},
    };
    for (const Case& c : cases)
    {
        bool lossless = false;
        EXPECT_EQ(ToUTF8(c.page, 1252, &lossless), c.utf8);
        EXPECT_TRUE(lossless);
        EXPECT_EQ(FromUTF8(c.utf8, 1252, &lossless), c.page);
        EXPECT_TRUE(lossless);
    }
    std::string all;
    // The five bytes left out are not defined in page 1252; they would become replacement
    // characters and could not come back as the same byte.
    for (int byte = 0x01; byte <= 0xFF; ++byte)
        if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            all.push_back(static_cast<char>(byte));
    EXPECT_EQ(FromUTF8(ToUTF8(all, 1252), 1252), all);
    EXPECT_EQ(FromUTF16(ToUTF16(all, 1252), 1252), all);
}

TEST_F(TextEncoding, CodePage28591MapsEveryByte)
{
    std::string all;
    // Starts at 0, so the zero byte has to pass through the strings as content.
    for (int byte = 0x00; byte <= 0xFF; ++byte)
        all.push_back(static_cast<char>(byte));
    bool lossless = false;
    const std::string utf8 = ToUTF8(all, 28591, &lossless);
    EXPECT_TRUE(lossless);
    // The first 128 bytes stay one byte each, so the encoded form of byte 80 begins at offset 0x80
    // and is the first of two bytes.
    EXPECT_EQ(utf8.substr(0x80, 2), "\xC2\x80");
    EXPECT_EQ(FromUTF8(utf8, 28591), all);
    const std::u16string utf16 = ToUTF16(all, 28591);
    ASSERT_EQ(utf16.size(), 256u);
    for (size_t i = 0; i < utf16.size(); ++i)
        EXPECT_EQ(utf16[i], i);
    const std::vector<Uint8> one = Bytes("\xE9");
    cPXString out;
    EXPECT_EQ(PXTextToUTF8(one.data(), 1, 28591, out), 2u);
    EXPECT_EQ(out.str(), "\xC3\xA9");
}

TEST_F(TextEncoding, DoubleByteCodePagesRoundTrip)
{
    struct Case
    {
        Sint32 page;
        std::string bytes;
        std::string utf8;
    };
    // The 932 text mixes single bytes with pairs, so one wrong split would shift all that follows.
    // Pages 936 and 950 spell the same two characters with different bytes, which shows that the
    // page really selects the table.
    const Case cases[] = {
        {932, "a\x82\xA0\x93\xFA\x96\x7B\xB1\x83\x5C", // a, hiragana a, "Japan", kana a, so
         "a\xE3\x81\x82\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1\xE3\x82\xBD"},
        {936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {949, "\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80"},
        {950, "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        bool lossless = false;
        EXPECT_EQ(ToUTF8(c.bytes, c.page, &lossless), c.utf8);
        EXPECT_TRUE(lossless);
        EXPECT_EQ(FromUTF8(c.utf8, c.page, &lossless), c.bytes);
        EXPECT_TRUE(lossless);
        EXPECT_EQ(FromUTF16(ToUTF16(c.bytes, c.page), c.page), c.bytes);
    }
}

TEST_F(TextEncoding, BrokenInputBecomesReplacementCharacters)
{
    constexpr char16_t R = kPXReplacementChar;
    struct Case
    {
        const char* name;
        std::string text;
        Sint32 encoding;
        std::u16string expected;
    };
    // A sequence that starts correctly and breaks off gives one replacement: E3 81 is one. If the
    // second byte is already impossible, as 80 after E0 or 90 after F4, each byte gives its own,
    // so E0 80 80 becomes three. In page 932 a line feed cannot be a trail byte, so it survives
    // behind a broken lead.
    const Case cases[] = {
        {"cut two", "\xC3", 8, {R}},
        {"cut three", "\xE3\x81", 8, {R}},
        {"broken three",
         "\xE3\x81"
         "A",
         8,
         {R, u'A'}},
        {"overlong", "\xC0\x80", 8, {R, R}},
        {"overlong three", "\xE0\x80\x80", 8, {R, R, R}},
        {"surrogate", "\xED\xA0\x80", 8, {R, R, R}},
        {"above 10FFFF", "\xF4\x90\x80\x80", 8, {R, R, R, R}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", 8, {R, R, R, R, R}},
        {"stray continuation",
         "a\x80"
         "b",
         -2,
         {u'a', R, u'b'}},
        {"no lead", "\xFF", 8, {R}},
        {"sjis cut lead", "a\x82", 932, {u'a', R}},
        {"sjis lead before line feed", "\x82\n", 932, {R, u'\n'}},
        {"sjis undefined", "\x80", 932, {R}},
        {"1252 undefined", "\x81", 1252, {R}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUTF16(c.text, c.encoding), c.expected);
        // UTF-8 into UTF-8 is a copy, so broken UTF-8 shows its loss on the way to UTF-16
        cPXString out;
        const bool utf8 = c.encoding == kPXEncodingUTF8 || c.encoding == kPXEncodingUTF8Alias;
        EXPECT_FALSE(utf8 ? PXStringFromUTF8(cPXString(c.text), kPXEncodingUTF16, out)
                          : PXStringToUTF8(cPXString(c.text), c.encoding, out));
    }
    // Half of a surrogate pair has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. An
    // ordinary letter behind it is kept.
    EXPECT_EQ(FromUTF16({0xD800}, 8), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUTF16({0xDC00, u'A'}, 8), "\xEF\xBF\xBD"
                                            "A");
    EXPECT_EQ(FromUTF16({0xD800, u'A'}, 8), "\xEF\xBF\xBD"
                                            "A");
}

TEST_F(TextEncoding, CharactersACodePageLacksBecomeTheDefaultCharacter)
{
    bool lossless = true;
    // The loss is counted by character, not by byte: three bytes of hiragana become one question
    // mark.
    EXPECT_EQ(FromUTF8("a\xE3\x81\x82"
                       "b",
                       1252, &lossless),
              "a?b");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(FromUTF8("\xC3", 1252, &lossless), "?");
    EXPECT_EQ(FromUTF8("\xE2\x82\xAC", 28591), "?");
    // A surrogate pair is one character and so gives one question mark, not two.
    EXPECT_EQ(FromUTF16({0xD83D, 0xDE00}, 932), "?");
}

TEST_F(TextEncoding, ConversionWritesWholeCharactersThatFit)
{
    const std::vector<Uint8> utf8 = Bytes("a\xE3\x81\x82"
                                          "b");
    Uint16 units[4] = {};
    Uint32 room = 2;
    // Room for two units takes "a" and the hiragana, which use 1 + 3 = 4 bytes of source. The
    // caller can go on from there with the "b".
    EXPECT_EQ(PXConvertTextCore(utf8.data(), 5, 8, units, room, 16), 4u);
    EXPECT_EQ(room, 2u);
    EXPECT_EQ(units[1], 0x3042);

    const std::vector<Uint8> pair = EncodingUnits({0xD83D, 0xDE00, u'a'});
    char bytes[8] = {};
    room = 3;
    // The first character needs four bytes. With room for three nothing is written and nothing
    // consumed, so that no half character gets out.
    EXPECT_EQ(PXConvertTextCore(pair.data(), 3, 16, bytes, room, 8), 0u);
    EXPECT_EQ(room, 0u);
    room = 4;
    EXPECT_EQ(PXConvertTextCore(pair.data(), 3, 16, bytes, room, 8), 2u);
    EXPECT_EQ(room, 4u);
    room = 1;
    // Even from UTF-16 to UTF-16 a surrogate pair is not split to fill the last unit.
    EXPECT_EQ(PXConvertTextCore(pair.data(), 3, 16, units, room, 16), 0u);
    EXPECT_EQ(room, 0u);

    room = 5;
    // Without an output buffer, or with an encoding that is not known on either side, both the
    // result and the length become 0, so the old room cannot pass for a written length.
    EXPECT_EQ(PXConvertTextCore(utf8.data(), 5, 8, nullptr, room, 16), 0u);
    EXPECT_EQ(room, 0u);
    room = 4;
    EXPECT_EQ(PXConvertTextCore(utf8.data(), 5, 5, units, room, 16), 0u);
    EXPECT_EQ(room, 0u);
    room = 4;
    EXPECT_EQ(PXConvertTextCore(utf8.data(), 5, 8, units, room, 12345), 0u);
    EXPECT_EQ(room, 0u);
}

TEST_F(TextEncoding, UTF8IsCopiedAsItIs)
{
    const std::vector<Uint8> broken = Bytes("\xFF\xFE"
                                            "a");
    cPXString out;
    // From UTF-8 to UTF-8 the bytes are not examined, so even FF and FE come out unchanged and the
    // copy reports success.
    EXPECT_EQ(PXTextToUTF8(broken.data(), 3, -2, out), 3u);
    EXPECT_EQ(out.str(), "\xFF\xFE"
                         "a");
    EXPECT_TRUE(PXStringToUTF8(cPXString("\xC3"), 8, out));
    EXPECT_EQ(out.str(), "\xC3");
    // A null source with a length gives 0 and clears what the out string held.
    EXPECT_EQ(PXTextToUTF8(nullptr, 4, 1252, out), 0u);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(TextEncoding, StringConversionsMayWriteIntoTheirSource)
{
    cPXString text("\xE9t\xE9");
    // Source and target are the same object, and the text grows from 3 to 5 bytes as each E9 turns
    // into two. Writing in place would overwrite bytes not yet read.
    EXPECT_TRUE(PXStringToUTF8(text, 1252, text));
    EXPECT_EQ(text.str(), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(PXStringFromUTF8(text, 1252, text));
    EXPECT_EQ(text.str(), "\xE9t\xE9");
    cPXString same("\xC3\xA9");
    EXPECT_TRUE(PXStringToUTF8(same, 8, same));
    EXPECT_EQ(same.str(), "\xC3\xA9");
}

TEST_F(TextEncoding, BothArgumentOrdersOfFromUTF8)
{
    const cPXString utf8("\xC3\xA9\xE2\x82\xAC");
    cPXString a;
    cPXString b;
    EXPECT_TRUE(PXStringFromUTF8(utf8, 1252, a));
    // The overload with the encoding last must give the same bytes as the one with it in the
    // middle.
    EXPECT_TRUE(PXStringFromUTF8(utf8, b, 1252));
    EXPECT_EQ(a.str(), "\xE9\x80");
    EXPECT_EQ(b.str(), a.str());
    EXPECT_TRUE(PXStringFromUTF8(utf8, b, kPXEncodingCurrent));
    EXPECT_EQ(b.str(), utf8.str());
    PXSetCurrentEncoding(1252);
    // The same call gave a plain UTF-8 copy a moment ago; the current page decides the target at
    // the time of the call.
    EXPECT_TRUE(PXStringFromUTF8(utf8, b, kPXEncodingCurrent));
    EXPECT_EQ(b.str(), "\xE9\x80");
    // An unknown encoding fails and clears the target, so the earlier result does not linger.
    EXPECT_FALSE(PXStringFromUTF8(utf8, 5, b));
    EXPECT_TRUE(b.IsEmpty());
}

TEST_F(TextEncoding, SingleByteEncodingUsesTheSystemPage)
{
    // With UTF-8 as the current page, encoding 0 reads byte 80 as the euro sign, as page 1252
    // does.
    EXPECT_EQ(ToUTF8("a\x80", 0), "a\xE2\x82\xAC");
    EXPECT_EQ(FromUTF8("\xE2\x82\xAC\xE3\x81\x82", 0), "\x80?");
    PXSetCurrentEncoding(28591);
    // The same byte now follows page 28591 and becomes U+0080.
    EXPECT_EQ(ToUTF8("\x80", 0), "\xC2\x80");
    PXSetCurrentEncoding(932);
    // one byte per character even on a double-byte system page
    EXPECT_EQ(ToUTF16("\xB1\x82\xA0", 0),
              (std::u16string{0xFF71, kPXReplacementChar, kPXReplacementChar}));
    // The character exists in page 932 but needs two bytes, which one byte per character cannot
    // hold.
    EXPECT_EQ(FromUTF8("\xE3\x81\x82", 0), "?");
}

TEST_F(TextEncoding, DecodesOneCharacter)
{
    struct Case
    {
        const char* name;
        std::string text;
        Sint32 encoding;
        Uint16 next;
        Uint32 nextLength;
        Uint16 prev;
        Uint32 prevLength;
    };
    // A replacement character with length 0 marks input that could not be decoded. With length 4
    // it stands for a proper character that does not fit the 16-bit result, so a caller can still
    // step over it.
    const Case cases[] = {
        {"empty", "", 8, 0, 0, 0, 0},
        {"ascii", "ab", 8, 'a', 1, 'b', 1},
        {"two bytes", "\xC3\xA4", 8, 0xE4, 2, 0xE4, 2},
        {"beyond 16 bits", "\xF0\x9F\x98\x80", 8, 0xFFFD, 4, 0xFFFD, 4},
        {"cut", "a\xC3", 8, 'a', 1, 0xFFFD, 0},
        {"stray", "\x80", 8, 0xFFFD, 0, 0xFFFD, 0},
        {"sjis", "\x82\xA0", 932, 0x3042, 2, 0x3042, 2},
        {"1252", "\x80\xE9", 1252, 0x20AC, 1, 0xE9, 1},
        {"unknown encoding", "a", 5, 0xFFFD, 0, 0xFFFD, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> text = Bytes(c.text);
        Uint32 bytes = static_cast<Uint32>(text.size());
        EXPECT_EQ(PXDecodeNextChar(text.data(), bytes, c.encoding), c.next);
        EXPECT_EQ(bytes, c.nextLength);
        // The first call replaced the count with the length it used, so the available size has to
        // be set again.
        bytes = static_cast<Uint32>(text.size());
        EXPECT_EQ(PXDecodePrevChar(text.data() + text.size(), bytes, c.encoding), c.prev);
        EXPECT_EQ(bytes, c.prevLength);
    }
    const std::vector<Uint8> units = EncodingUnits({0xD83D, 0xDE00});
    Uint32 count = 2;
    // In UTF-16 one unit is returned at a time, so a pair comes out as its first half going
    // forward and its second half going back.
    EXPECT_EQ(PXDecodeNextChar(units.data(), count, 16), 0xD83D);
    EXPECT_EQ(count, 1u);
    count = 2;
    EXPECT_EQ(PXDecodePrevChar(units.data() + 4, count, 16), 0xDE00);
    EXPECT_EQ(count, 1u);
}

TEST_F(TextEncoding, ValidText)
{
    struct Case
    {
        std::string text;
        Sint32 encoding;
        bool valid;
    };
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 lies beyond it. E0 9F BF is overlong
    // and ED A0 80 is a surrogate, so both fail although their lengths are right. Byte C3 passes
    // in encoding 0, where it needs no partner, and an unknown encoding makes even "a" invalid.
    const Case cases[] = {
        {"", -2, true},
        {"plain", -2, true},
        {"\xC3\xA4\xE3\x81\x82\xF0\x9F\x98\x80", -2, true},
        {"\xF4\x8F\xBF\xBF", 8, true},
        {"\xC3", -2, false},
        {"\xC3\xA4\xC3", -2, false},
        {"\xC0\x80", -2, false},
        {"\xE0\x9F\xBF", -2, false},
        {"\xED\xA0\x80", -2, false},
        {"\xF4\x90\x80\x80", -2, false},
        {"\xF8\x88\x80\x80\x80", -2, false},
        {"\x80", 8, false},
        {"\x82\xA0", 932, true},
        {"\x82", 932, false},
        {"\x80", 1252, true},
        {"\x81", 1252, false},
        {"\xC3", 0, true},
        {"a", 5, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<Uint8> text = Bytes(c.text);
        EXPECT_EQ(PXIsValidText(text.data(), static_cast<Uint32>(text.size()), c.encoding), c.valid)
            << testing::PrintToString(c.text) << " in " << c.encoding;
    }
    // The temporary buffer lives until the end of the full expression, so its pointer stays valid
    // during the call.
    EXPECT_TRUE(PXIsValidText(EncodingUnits({0xD83D, 0xDE00, u'a'}).data(), 3, 16));
    EXPECT_FALSE(PXIsValidText(EncodingUnits({0xD83D, u'a'}).data(), 2, 16));
    // The pair is complete in memory, but the given length ends between its halves.
    EXPECT_FALSE(PXIsValidText(EncodingUnits({0xD83D, 0xDE00}).data(), 1, 16));
}

TEST_F(TextEncoding, ThaiElementsKeepTheirMarks)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        Uint32 units; // length of the first element in UTF-16 units
    };
    // An element is a consonant with at most two marks, and a sara am (U+0E33) after them joins
    // too: with two marks that makes 4 units. A third mark starts an element of its own, and a
    // mark does not join a Latin letter.
    const Case cases[] = {
        {"latin", u"ab", 1},
        {"consonant", u"\u0E01\u0E02", 1},
        {"sara am", u"\u0E01\u0E33", 2},
        {"tone and sara am", u"\u0E01\u0E48\u0E33", 3},
        {"vowel and tone", u"\u0E01\u0E34\u0E48\u0E07", 3},
        {"two marks and sara am", u"\u0E19\u0E34\u0E49\u0E33", 4},
        {"third mark stays out", u"\u0E01\u0E48\u0E48\u0E48", 3},
        {"leading vowel alone", u"\u0E40\u0E01", 1},
        {"mark after latin", u"a\u0E48", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> units = EncodingUnits(c.text);
        const Uint32 count = static_cast<Uint32>(c.text.size());
        EXPECT_EQ(PXNextElementLength(units.data(), count, 16), c.units);
        EXPECT_EQ(PXCharClusterLength(units.data(), count, 16), c.units);
        const std::string utf8 = FromUTF16(c.text, 8);
        const std::vector<Uint8> bytes = Bytes(utf8);
        const Uint32 size = static_cast<Uint32>(bytes.size());
        // The length in UTF-8 is found by converting just the first element; a Thai character
        // takes three bytes there, so three units become 9 bytes.
        const std::string firstElement = FromUTF16(c.text.substr(0, c.units), 8);
        EXPECT_EQ(PXNextElementLength(bytes.data(), size, 8), firstElement.size());
        const Uint32 back = PXPrevElementLength(units.data() + 2 * count, count, 16);
        const Uint32 backBytes = PXPrevElementLength(bytes.data() + size, size, 8);
        // Units and bytes cannot be compared directly, so both backward steps are turned into the
        // text they cover, which must be the same last element.
        EXPECT_EQ(FromUTF16(c.text.substr(count - back), 8), utf8.substr(size - backBytes));
    }
    // As UTF-8 these three bytes are one Thai consonant; in page 28591 they are three separate
    // characters, so each step is 1.
    const std::vector<Uint8> latin1 = Bytes("\xE0\xB8\x81");
    EXPECT_EQ(PXNextElementLength(latin1.data(), 3, 28591), 1u);
    EXPECT_EQ(PXPrevElementLength(latin1.data() + 3, 3, 28591), 1u);
    // With nothing to read the length is 0, the one case in which a step does not move.
    EXPECT_EQ(PXNextElementLength(latin1.data(), 0, 8), 0u);
    EXPECT_EQ(PXPrevElementLength(latin1.data(), 0, 8), 0u);
}
