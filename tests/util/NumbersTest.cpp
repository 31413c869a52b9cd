/*
 * Checks the readers that turn text into integers and doubles. The integer and hex readers run
 * over tables of text and expected value, while the decimal reader is mostly compared with strtod
 * on the same text, bit for bit. Fixed edge cases come first, then random decimals, then texts at
 * and around the midpoint between two doubles. The comparison holds only while the numeric locale
 * is "C", because strtod follows the locale, so the last test puts "C" back after switching to a
 * comma locale.
 */
#include "util/PXNumbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{

// Bit patterns, so that -0 and 0 differ.
Uint64 Bits(double value)
{
    return std::bit_cast<Uint64>(value);
}

// Takes strtod as the reference, so text that strtod reads differently by design, such as "inf" or
// "0x10", can't go through here.
void ExpectAtofMatchesStrtod(const std::string& text)
{
    EXPECT_EQ(Bits(PXAtof(text.c_str())), Bits(std::strtod(text.c_str(), nullptr)))
        << '"' << text << '"';
}

// A count of 0 gives an empty string, which lets the callers build numbers with no digits before
// or after the point.
std::string RandomDigits(std::mt19937& random, Uint32 count)
{
    std::string digits;
    for (Uint32 i = 0; i < count; ++i)
    {
        digits.push_back(static_cast<char>('0' + random() % 10));
    }
    return digits;
}

} // namespace

// Letters a to f right after the leading digits make the text hex, so "1e5" is 0x1E5 and not
// 100000, while "12z" stays decimal 12. A leading zero doesn't mean octal: "08" is 8. Too large a
// value sticks at 0xFFFFFFFF, but a negative one within range wraps: -4294967295 becomes 2^32 -
// 4294967295 = 1.
TEST(StrToUint32, DetectsHexAndFollowsTheUnsignedConversion)
{
    const struct
    {
        const char* text;
        Uint32 value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"123", 123},
        {"08", 8},
        {"12z", 12},
        {"  42", 42},
        {"+7", 7},
        {"0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"0x", 0},
        {"0xg", 0},
        {"ff", 0xFF},
        {"abc", 0xABC},
        {"12ab", 0x12AB},
        {"12abz", 0x12AB},
        {"1e5", 0x1E5},
        {"xyz", 0},
        // white space or a sign comes first, so the text reads as decimal
        {" ff", 0},
        {"-ff", 0},
        {"-0x10", 0},
        {"-1", 0xFFFFFFFFu},
        {"-2", 0xFFFFFFFEu},
        {"-4294967295", 1},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu},
        {"-4294967296", 0xFFFFFFFFu},
        {"99999999999999999999999", 0xFFFFFFFFu},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"0x100000000", 0xFFFFFFFFu},
        {"0x000000000000000001", 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PXStrToUint32(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(PXStrToUint32(nullptr), 0u);
}

// Unlike the 32-bit reader, this one wraps on overflow instead of sticking at the limit: 2^64 - 1
// reads as -1 and 2^64 as 0.
TEST(StrToInt64, SignedDecimalModulo2To64)
{
    const struct
    {
        const char* text;
        Sint64 value;
    } cases[] = {
        {"", 0},
        {"x", 0},
        {" \t-42", -42},
        {"12x", 12},
        {"+9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"18446744073709551615", -1},
        {"18446744073709551616", 0},
        {"-", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PXStrToInt64(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(PXStrToInt64(nullptr), 0);
}

// Leading zeros use up the digit limit but the 0x prefix does not: "0123456789abcdef01" stops
// after eight digits at 0x01234567 in 32 bits, while "0XABCDEF0123" still gives 0xABCDEF01. Digits
// past the limit are left unread, and a sign is not accepted.
TEST(HexToUint, SkipsWhiteSpaceAndPrefixAndReadsAtMostAllDigitsOfTheWidth)
{
    const struct
    {
        const char* text;
        Uint32 value32;
        Uint64 value64;
    } cases[] = {
        {"", 0, 0},
        {"zz", 0, 0},
        {"0x", 0, 0},
        {"-1", 0, 0},
        {" \t\n0x1234abCD", 0x1234ABCD, 0x1234ABCD},
        {"1fz", 0x1F, 0x1F},
        {"0XABCDEF0123", 0xABCDEF01, 0xABCDEF0123},
        {"123456789", 0x12345678, 0x123456789},
        {"0123456789abcdef01", 0x01234567, 0x0123456789ABCDEF},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PXHexToUint32(c.text), c.value32) << '"' << c.text << '"';
        EXPECT_EQ(PXHexToUint64(c.text), c.value64) << '"' << c.text << '"';
    }
    EXPECT_EQ(PXHexToUint32(nullptr), 0u);
    EXPECT_EQ(PXHexToUint64(nullptr), 0u);
}

TEST(Atof, MatchesStrtodOnDecimalEdgeCases)
{
    // 9007199254740993 is 2^53 + 1, a tie that goes to the even neighbour 2^53. The two 2.47e-324
    // texts lie on either side of half the smallest double, so one reads as 0 and the other as
    // 4.9e-324. Likewise 1.7976931348623158e308 still rounds down to the largest double, and
    // ...159e308 overflows to infinity. The very long exponents would overflow a plain integer
    // counter.
    const char* cases[] = {
        "",
        "   ",
        "abc",
        "-",
        "+.",
        ".",
        ".e5",
        "1",
        "-0",
        "+0.0e-5",
        "  +1.5e+3x",
        "\t\n 42",
        "1,5",
        "1e",
        "1e+",
        "1e-x",
        "1.e5",
        ".5",
        "5.",
        "0.1",
        "0.3",
        "9007199254740993",
        "123456789012345678901234567890",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "0e999999999999999999",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "0.000000000000000000000000000000000000000000000000000001e54",
        "100000000000000000000000000000000000000000000000000000e-54",
    };
    for (const char* text : cases)
    {
        ExpectAtofMatchesStrtod(text);
    }
    // Null is checked apart from the table because strtod must not be given a null pointer.
    EXPECT_EQ(PXAtof(nullptr), 0.0);
}

TEST(Atof, ReadsOnlyDecimalText)
{
    // strtod would also read these; the decimal reader does not.
    for (const char* text : {"inf", "-infinity", "nan", "0x10", "0x1p4"})
    {
        EXPECT_EQ(PXAtof(text), 0.0) << text;
    }
}

TEST(Atof, MatchesStrtodOnGeneratedDecimals)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int i = 0; i < 4000; ++i)
    {
        std::string text;
        text.append(random() % 4 == 0 ? " " : "");
        text.append(random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "");
        // Up to 21 digits on each side of the point goes well past the 17 that identify a double,
        // so the rounding of surplus digits is exercised too.
        text.append(RandomDigits(random, random() % 22));
        if (random() % 2 == 0)
        {
            text.push_back('.');
            text.append(RandomDigits(random, random() % 22));
        }
        if (random() % 2 == 0)
        {
            text.push_back(random() % 2 == 0 ? 'e' : 'E');
            // Gives -350 to 349, past both ends of the range of a double, so some texts overflow
            // to infinity and some underflow to zero.
            const int exponent = static_cast<int>(random() % 700) - 350;
            text.append(std::to_string(exponent));
        }
        ExpectAtofMatchesStrtod(text);
    }
}

TEST(Atof, RoundsHalfwayCasesLikeStrtod)
{
    // The exact midpoint between two neighbouring doubles, and texts just below and above it,
    // are where a reader that is not exact goes wrong.
    std::mt19937_64 random(7);
    for (int i = 0; i < 1000; ++i)
    {
        // The biased exponent runs from 823 to 1222, that is 2^-200 to 2^199, so each value is a
        // positive normal number, far from infinity and from the subnormals.
        const Uint64 exponent = 0x3FF - 200 + random() % 400;
        const double low = std::bit_cast<double>((exponent << 52) | (random() >> 12));
        const double high = std::nextafter(low, INFINITY);
        // The midpoint needs one mantissa bit more than a double has, so this relies on a wider
        // long double; in plain double the sum would round to a neighbour.
        const long double middle = (static_cast<long double>(low) + high) / 2;
        char text[400];
        // The lowest bit of a midpoint is 2^-253 at the smallest, so 300 decimals print it
        // exactly, with room to spare in the buffer.
        std::snprintf(text, sizeof(text), "%.300Le", middle);
        std::string exact(text);
        ExpectAtofMatchesStrtod(exact);
        const size_t e = exact.find('e');
        // Keeps one digit, the point and 38 decimals, then puts the exponent back.
        std::string below = exact.substr(0, 40) + exact.substr(e);
        ExpectAtofMatchesStrtod(below);
        // The extra 1 is the 301st decimal, so a reader that drops far digits would take this for
        // a tie.
        std::string above = exact.substr(0, e) + "1" + exact.substr(e);
        ExpectAtofMatchesStrtod(above);
    }
}

TEST(Atof, IgnoresTheLocaleWhileLocaleAtofFollowsIt)
{
    EXPECT_EQ(PXLocaleAtof("2.5x"), 2.5);
    EXPECT_EQ(PXLocaleAtof("none"), 0.0);
    EXPECT_EQ(PXLocaleAtof(nullptr), 0.0);
    // The same locale is spelled differently from system to system, so the first name that
    // setlocale accepts is used.
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool switched = false;
    for (const char* name : commaLocales)
    {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
        {
            switched = true;
            break;
        }
    }
    if (!switched)
    {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // The values are read first and checked only after "C" is back, since setlocale acts on the
    // whole process and the other tests need the point.
    const double atof = PXAtof("2.5");
    const double localeComma = PXLocaleAtof("2,5");
    const double localePoint = PXLocaleAtof("2.5");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(atof, 2.5);
    EXPECT_EQ(localeComma, 2.5);
    // With a decimal comma in force, reading stops at the point and leaves 2.
    EXPECT_EQ(localePoint, 2.0);
}
