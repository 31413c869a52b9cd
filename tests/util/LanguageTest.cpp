/*
 * Checks the language table, the mapping from Windows language ids, and how cPXLanguage formats
 * values and compares text. The helpers in the unnamed namespace format one value, record a
 * refusal as a test failure and return the text for comparison. Formatting draws on a system
 * locale where HasLocaleData reports one and on base data otherwise, so the tests on language 12
 * do not depend on installed locales. A formatter tells success by its result and must leave the
 * output string alone when it refuses.
 */
#include "util/cPXLanguage.h"

#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// The UTF-8 section sign, handed to FormatMoney as its currency symbol. FormatCurrency is given no
// symbol and picks one by language.
const cPXString kSection("\xC2\xA7");

// Languages the game knows no locale for format with the base data.
constexpr Uint32 kUnlistedLanguage = 12;

// EXPECT_TRUE does not stop the test, so after a refusal the caller goes on to compare whatever
// out holds.
std::string _Integer(const cPXLanguage& language, Sint64 value)
{
    cPXString out;
    EXPECT_TRUE(language.FormatInteger(value, out));
    return out.str();
}

std::string _Money(const cPXLanguage& language, Sint64 value)
{
    cPXString out;
    EXPECT_TRUE(language.FormatMoney(value, out, kSection));
    return out.str();
}

// A second of -1 leaves the seconds out, and a minute of -1 as well leaves the hour alone: 21, 5,
// -1 gives "21:05" in the base data.
std::string _Time(const cPXLanguage& language, Sint32 hour, Sint32 minute, Sint32 second)
{
    cPXString out;
    EXPECT_TRUE(language.FormatTime(hour, minute, second, out));
    return out.str();
}

std::string _Date(const cPXLanguage& language, Uint32 month, Uint32 day, Sint32 year)
{
    cPXString out;
    EXPECT_TRUE(language.FormatDate(month, day, year, out));
    return out.str();
}

} // namespace

TEST(Languages, TableGivesNamesFoldersCountriesAndDrivingSides)
{
    cPXString folder;
    ASSERT_NE(PXFindLanguage(2), nullptr);
    EXPECT_STREQ(PXFindLanguage(2)->name, "UK English");
    EXPECT_STREQ(PXFindLanguage(2)->folderName, "UKEnglsh");
    EXPECT_STREQ(PXFindLanguage(17)->folderName, "SChinese");
    EXPECT_STREQ(PXFindLanguage(15)->name, "Japanese");
    EXPECT_EQ(PXFindLanguage(kUnlistedLanguage), nullptr);
    EXPECT_EQ(PXFindLanguage(0), nullptr);

    // The range takes in ids without a table entry, such as 0 and 12, which must count as keeping
    // right. The driving side is 1 for right and 0 for left.
    for (Uint32 id = 0; id <= 40; ++id)
    {
        const cPXLanguage language(id);
        EXPECT_EQ(language.TrafficKeepsRight(), id != 2 && id != 15) << id;
        EXPECT_EQ(language.GetDrivingSide(), id != 2 && id != 15 ? 1u : 0u) << id;
    }
    EXPECT_EQ(cPXLanguage(4).GetCountryID(), 49u);
    EXPECT_EQ(cPXLanguage(kUnlistedLanguage).GetCountryID(), 0u);
}

TEST(Languages, WindowsLanguageIdsMapToGameLanguages)
{
    struct sCase
    {
        Uint32 windowsId;
        Uint32 language;
    };
    // The low bits of a Windows id name the language and the bits above them the region. Region is
    // ignored for 0x0412 and 0x0812, but it decides between 1 and 2 for English and between 17 and
    // 18 for Chinese. Bits above the low 16 are dropped, so 0xabcd0412 still gives 0x14, and ids
    // with no match fall back to 1.
    const sCase cases[] = {
        {0x0412, 0x14}, {0x0812, 0x14},     {0x0409, 1},  {0x0809, 2},  {0x0c09, 1},
        {0x040c, 3},    {0x0c0c, 3},        {0x0407, 4},  {0x0c0a, 6},  {0x0411, 15},
        {0x0416, 14},   {0x0816, 14},       {0x0804, 17}, {0x0404, 18}, {0x0c04, 18},
        {0x041e, 19},   {0xabcd0412, 0x14}, {0x0419, 1},  {0, 1},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(PXLanguageFromLangID(c.windowsId), c.language) << std::hex << c.windowsId;
}

TEST(LanguageFormat, BaseDataServesLanguagesWithoutLocale)
{
    const cPXLanguage language(kUnlistedLanguage);
    EXPECT_FALSE(language.HasLocaleData());
    // Filled beforehand so that a failed GetName can be seen to leave it untouched.
    cPXString name("English");
    EXPECT_FALSE(language.GetName(name));
    EXPECT_EQ(name.str(), "English");

    struct sInteger
    {
        Sint64 value;
        const char* text;
    };
    // The smallest Sint64 has no positive counterpart in its type, so a formatter that simply
    // negated the value would overflow on the last case.
    const sInteger integers[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<Sint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const sInteger& c : integers)
    {
        EXPECT_EQ(_Integer(language, c.value), c.text);
        // Builds the money text from the integer text: for a negative value, adding 1 to the
        // pointer skips its minus, and the prefix puts the minus back before the symbol.
        // "-1,234,567" thus becomes a minus, the section sign and "1,234,567".
        EXPECT_EQ(_Money(language, c.value), std::string(c.value < 0 ? "-\xC2\xA7" : "\xC2\xA7") +
                                                 (c.text + (c.value < 0 ? 1 : 0)));
    }
    EXPECT_EQ(_Date(language, 7, 4, 2004), "7/4/2004");
    // The base date pads nothing and writes the year as given, so year 5 stays "5".
    EXPECT_EQ(_Date(language, 12, 31, 5), "12/31/5");
    EXPECT_EQ(_Time(language, 9, 5, 3), "9:05:03");
    EXPECT_EQ(_Time(language, 21, 5, -1), "21:05");
    EXPECT_EQ(_Time(language, 21, -1, -1), "21");
    cPXString separator;
    EXPECT_TRUE(language.GetDecimalSeparator(separator));
    EXPECT_EQ(separator.str(), ".");
    cPXString currency;
    EXPECT_TRUE(language.FormatCurrency(-1500, currency, 0));
    EXPECT_EQ(currency.str(), "-$1,500");
}

TEST(LanguageFormat, RefusesBadFieldsStylesAndFormats)
{
    const cPXLanguage language(kUnlistedLanguage);
    // A marker text: it must survive each refusal below, which the comparison after the loop
    // proves.
    cPXString out("kept");
    EXPECT_FALSE(language.FormatDate(13, 1, 2000, out));
    EXPECT_FALSE(language.FormatDate(0, 1, 2000, out));
    EXPECT_FALSE(language.FormatDate(1, 32, 2000, out));
    // The trailing argument picks a style; style 1 is refused here, as it is for FormatCurrency.
    EXPECT_FALSE(language.FormatDate(1, 1, 2000, out, 1));
    EXPECT_FALSE(language.FormatTime(24, 0, 0, out));
    EXPECT_FALSE(language.FormatTime(0, 60, 0, out));
    // Only -1 stands for an omitted field, so -2 is out of range.
    EXPECT_FALSE(language.FormatTime(0, 0, -2, out));
    EXPECT_FALSE(language.FormatCurrency(1, out, 1));
    // One value is passed, so the format must hold exactly one floating-point conversion. A second
    // conversion or a * width would need arguments that are not there, %s, %d and %n expect
    // another type, and "%" and "%.2" end too early.
    for (const char* format : {"%s", "%d", "%.2f%.2f", "%*f", "none", "%", "%.2", "%n"})
    {
        EXPECT_FALSE(language.FormatNumber(1.5, format, out)) << format;
        EXPECT_FALSE(language.FormatMoney(1.5, out, kSection, format)) << format;
    }
    EXPECT_EQ(out.str(), "kept");

    struct sCase
    {
        Float64 value;
        const char* format;
        const char* number;
        const char* money;
    };
    // Grouping applies to the finished digits, zero padding included: 42 under %08.1f is 000042.0
    // and then 000,042.0. Literal text and %% stay, and the symbol goes before them. A value that
    // rounds to zero keeps its minus. The string literals are split after the hex escapes because
    // an escape would otherwise swallow the digits that follow it.
    const sCase cases[] = {
        {1234567.891, "%.2f", "1,234,567.89",
         "\xC2\xA7"
         "1,234,567.89"},
        {-1234.5, "%.1f", "-1,234.5",
         "-\xC2\xA7"
         "1,234.5"},
        {42, "x%%%08.1f", "x%000,042.0", "\xC2\xA7x%000,042.0"},
        {-0.001, "%.2f", "-0.00",
         "-\xC2\xA7"
         "0.00"},
    };
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(language.FormatNumber(c.value, c.format, out));
        EXPECT_EQ(out.str(), c.number) << c.format;
        EXPECT_TRUE(language.FormatMoney(c.value, out, kSection, c.format));
        EXPECT_EQ(out.str(), c.money) << c.format;
    }
}

TEST(LanguageFormat, LanguagesWriteNumbersDatesAndTimesTheirOwnWay)
{
    struct sCase
    {
        Uint32 language;
        const char* integer;
        const char* money;
        const char* date;
        const char* time;
        const char* shortTime;
        const char* hourOnly;
        const char* decimal;
        const char* real;
        const char* currency;
    };
    // Negative amounts show where each language puts sign and symbol: the minus leads in 1 and 2,
    // the symbol follows the number after a space in 3 and 4, and it comes before the minus in 15.
    const sCase cases[] = {
        {1, "-1,234,567",
         "-\xC2\xA7"
         "1,234,567",
         "07/04/2004", "09:05:03 PM", "09:05 PM", "09 PM", ".", "1,234,567.89", "-$42"},
        {2, "-1,234,567",
         "-\xC2\xA7"
         "1,234,567",
         "04/07/04", "21:05:03", "21:05", "21", ".", "1,234,567.89",
         "-\xC2\xA3"
         "42"},
        {3,
         "-1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567",
         "-1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567 \xC2\xA7",
         "04/07/2004", "21:05:03", "21:05", "21", ",",
         "1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567,89",
         "-42 \xE2\x82\xAC"},
        {4, "-1.234.567", "-1.234.567 \xC2\xA7", "04.07.2004", "21:05:03", "21:05", "21", ",",
         "1.234.567,89", "-42 \xE2\x82\xAC"},
        {15, "-1,234,567", "\xC2\xA7-1,234,567",
         "2004\xE5\xB9\xB4"
         "07\xE6\x9C\x88"
         "04\xE6\x97\xA5",
         "21\xE6\x99\x82"
         "05\xE5\x88\x86"
         "03\xE7\xA7\x92",
         "21\xE6\x99\x82"
         "05\xE5\x88\x86",
         "21\xE6\x99\x82", ".", "1,234,567.89", "\xEF\xBF\xA5-42"},
    };
    // Counts the languages really checked, so the test is skipped only if no locale was found, not
    // when some are absent.
    int tested = 0;
    for (const sCase& c : cases)
    {
        const cPXLanguage language(c.language);
        // Without its locale a language would format with the base data and miss the texts
        // expected here.
        if (!language.HasLocaleData())
            continue;
        ++tested;
        SCOPED_TRACE(c.language);
        EXPECT_EQ(_Integer(language, -1234567), c.integer);
        EXPECT_EQ(_Money(language, -1234567), c.money);
        EXPECT_EQ(_Date(language, 7, 4, 2004), c.date);
        EXPECT_EQ(_Time(language, 21, 5, 3), c.time);
        EXPECT_EQ(_Time(language, 21, 5, -1), c.shortTime);
        EXPECT_EQ(_Time(language, 21, -1, -1), c.hourOnly);
        cPXString out;
        EXPECT_TRUE(language.GetDecimalSeparator(out));
        EXPECT_EQ(out.str(), c.decimal);
        EXPECT_TRUE(language.FormatNumber(1234567.891, "%.2f", out));
        EXPECT_EQ(out.str(), c.real);
        EXPECT_TRUE(language.FormatCurrency(-42, out, 0));
        EXPECT_EQ(out.str(), c.currency);
    }
    if (tested == 0)
        GTEST_SKIP() << "none of the languages' locales is installed (scripts/test builds them)";
}

TEST(LanguageFormat, SwitchingLanguageChangesTheRecordInPlace)
{
    cPXLanguage language(kUnlistedLanguage);
    language.SetLanguage(2);
    EXPECT_EQ(language.GetLanguageID(), 2u);
    cPXString folder;
    EXPECT_TRUE(language.GetFolderName(folder));
    EXPECT_EQ(folder.str(), "UKEnglsh");
    EXPECT_FALSE(language.TrafficKeepsRight());
    // Going back must drop the locale of language 2 as well, or the date would keep that day-first
    // form.
    language.SetLanguage(kUnlistedLanguage);
    EXPECT_EQ(_Date(language, 7, 4, 2004), "7/4/2004");
}

TEST(LanguageCompare, ComparesInOrderAndIgnoresCaseWhenAsked)
{
    const cPXLanguage language;
    struct sCase
    {
        const char* a;
        const char* b;
        bool caseSensitive;
        Sint32 order;
    };
    // The order is expected as exactly -1, 0 or 1, not just by its sign. An empty text sorts
    // before any other, and ignoring case "Zeta" follows "alpha", although a plain byte comparison
    // would put the capital first.
    const sCase cases[] = {
        {"apple", "banana", true, -1},
        {"banana", "apple", true, 1},
        {"same", "same", true, 0},
        {"abc", "ABC", false, 0},
        {"", "", true, 0},
        {"", "a", true, -1},
        {"Zeta", "alpha", false, 1},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(language.CompareText(cPXString(c.a), cPXString(c.b), c.caseSensitive), c.order)
            << c.a << " / " << c.b;
    // Asks only for a difference, leaving open which case sorts first.
    EXPECT_NE(language.CompareText(cPXString("abc"), cPXString("ABC"), true), 0);
}
