#include "app/VYRTextHelpers.h"

#include "util/PXCRC.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

TEST(TextHelpersTest, FileNamesLoseForbiddenCharactersAndExtraSpaces)
{
    struct sCase
    {
        const char* text;
        const char* expected;
    };
    const sCase cases[] = {
        {"New  City", "New City"},
        {"  Old   Town \t", "Old Town"},
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"Zürich  Nord", "Zürich Nord"},
        {"", ""},
    };
    for (const sCase& c : cases)
    {
        const cPXString source(c.text);
        cPXString out("previous");
        VYRMakeValidFileName(source, out);
        EXPECT_EQ(out.str(), c.expected) << c.text;
        EXPECT_EQ(source.str(), c.text);

        cPXString inPlace(c.text);
        VYRMakeValidFileName(inPlace);
        EXPECT_EQ(inPlace.str(), c.expected);
    }

    // A long name is cut to the longest file name, never inside a character.
    std::string longName(kPXMaxFileNameBytes - 1, 'a');
    longName += "é";
    cPXString name(longName);
    VYRMakeValidFileName(name);
    EXPECT_EQ(name.str(), std::string(kPXMaxFileNameBytes - 1, 'a'));
}

TEST(TextHelpersTest, TruncationKeepsWholeCharacters)
{
    struct sCase
    {
        Sint32 encoding;
        const char* text;
        Uint32 maximum;
        bool cut;
        const char* expected;
    };
    const sCase cases[] = {
        {kPXEncodingUTF8, "abc", 3, false, "abc"},
        {kPXEncodingUTF8, "abc", 2, true, "ab"},
        {kPXEncodingUTF8, "abc", 0, true, ""},
        {kPXEncodingUTF8, "", 0, false, ""},
        {kPXEncodingUTF8, "a\xC3\xA9", 2, true, "a"},
        {kPXEncodingUTF8, "\xE6\x97\xA5\xE6\x9C\xAC", 5, true, "\xE6\x97\xA5"},
        // Shift-JIS: 0x82 leads a two-byte character.
        {932,
         "a\x82\xA0"
         "b",
         2, true, "a"},
        {932,
         "a\x82\xA0"
         "b",
         3, true, "a\x82\xA0"},
    };
    for (const sCase& c : cases)
    {
        PXSetCurrentEncoding(c.encoding);
        cPXString text(c.text);
        EXPECT_EQ(VYRTruncateToByteLength(text, c.maximum), c.cut) << c.text << " " << c.maximum;
        EXPECT_EQ(text.str(), c.expected);

        cPXString copy("previous");
        VYRCopyTruncated(cPXString(c.text), copy, c.maximum);
        EXPECT_EQ(copy.str(), c.expected);

        cPXString same(c.text);
        VYRCopyTruncated(same, same, c.maximum);
        EXPECT_EQ(same.str(), c.expected);
    }
    PXSetCurrentEncoding(kPXEncodingCurrent);
}

TEST(TextHelpersTest, NameHashIsTheCaseSensitiveChecksumUnderAFullTopByte)
{
    for (const char* text : {"", "Residential", "residential", "Zürich"})
    {
        const Uint32 hash = VYRHashName(text);
        EXPECT_EQ(hash >> 24, 0xFFu) << text;
        EXPECT_EQ(hash & 0xFFFFFFu, PXStringCRC24(text, false) & 0xFFFFFFu) << text;
    }
    EXPECT_NE(VYRHashName("Residential"), VYRHashName("residential"));
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_FALSE(IsPathSeparator(':'));
}
