/*
 * Checks the printf-style formatter mostly by comparison: Ours and Theirs format the same
 * arguments through PXVFormat and the C library, and the texts must be equal. Formats builds a
 * grid of directives, ExpectSameAsC runs it over lists of values, and Reference adjusts the
 * expected text in one floating-point case. Literal texts serve where the C library gives no
 * model, such as unknown directives. The remaining tests cover appending, strings formatted from
 * their own bytes, and the two fill functions, which put values into texts without trusting their
 * conversions.
 */
#include "util/PXFormat.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace
{

// Gives the tests a plain variadic call to the va_list entry point. Nothing converts an argument
// to suit the format, so each test must pass the type its directive reads.
std::string Ours(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out;
    PXVFormat(out, format, args);
    va_end(args);
    return out;
}

// Formats twice: once without a buffer to learn the length, then into a string of that size. The
// first pass uses a copy because vsnprintf consumes its argument list. For "[%5d]" and 42 it
// measures 7, reserves 8 for the terminator and trims back to 7.
std::string Theirs(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// glibc drops the zeros that "#" keeps when rounding a value with a fraction raises its exponent
// into the %e style (999999.5 with "%#g" gives "1.e+06"). The standard answer is then the %e form
// with one digit less of precision, which glibc gets right.
std::string Reference(const std::string& format, double value)
{
    std::string expected = Theirs(format.c_str(), value);
    // Splits the directive by position. In "[%#8.3g]" the flags end at index 3, the width at 4 and
    // the precision at 6, where the conversion stands. The '#' counts only if it comes before the
    // end of the flags.
    const size_t percent = format.find('%');
    size_t at = format.find_first_not_of("-+ 0#", percent + 1);
    const bool alt = format.find('#', percent) < at;
    at = format.find_first_not_of("0123456789", at);
    size_t end = at;
    // Without a precision, %g uses six significant digits. A bare "." makes atoi return 0, which
    // is raised to 1 further down, as %g itself treats zero as one.
    int significant = 6;
    if (format[at] == '.')
    {
        end = format.find_first_not_of("0123456789", at + 1);
        significant = std::atoi(format.c_str() + at + 1);
    }
    const char conversion = format[end];
    const bool isG = conversion == 'g' || conversion == 'G';
    // An exponent in the text shows that the %e style was chosen. Fixed-style results, infinities,
    // NaNs and other conversions keep the C library's text.
    if (!alt || !isG || !std::isfinite(value) ||
        expected.find_first_of(conversion == 'g' ? "e" : "E") == std::string::npos)
        return expected;
    // Flags and width are kept, and only precision and conversion change, so "[%#8.3g]" becomes
    // "[%#8.2e]". This holds whether or not rounding raised the exponent, because %#g in the
    // exponent style always shows that many digits.
    const std::string eFormat = format.substr(0, at) + "." +
                                std::to_string(std::max(significant, 1) - 1) +
                                (conversion == 'g' ? "e" : "E") + format.substr(end + 1);
    return Theirs(eFormat.c_str(), value);
}

// Every combination of flags, width and precision before a size prefix and a conversion.
std::vector<std::string> Formats(const std::vector<const char*>& conversions)
{
    // Eleven flag sets, four widths and eight precisions give 352 formats for each conversion. The
    // brackets put around them make padding on either side visible in a failure.
    static const char* const kFlags[] = {"",   "-",  "+",  " ",  "0",  "#",
                                         "-+", "+0", " 0", "#0", "-#0"};
    static const char* const kWidths[] = {"", "1", "8", "25"};
    static const char* const kPrecisions[] = {"", ".", ".0", ".1", ".3", ".10", ".17", ".30"};
    std::vector<std::string> formats;
    for (const char* flags : kFlags)
        for (const char* width : kWidths)
            for (const char* precision : kPrecisions)
                for (const char* conversion : conversions)
                    formats.push_back(std::string("[%") + flags + width + precision + conversion +
                                      "]");
    return formats;
}

// T has to be the exact type the conversions read, since the value goes through a variadic call:
// long for "ld", size_t for "zu". Floating-point types take their expected text from Reference,
// the others directly from Theirs.
template <typename T>
void ExpectSameAsC(const std::vector<const char*>& conversions, const std::vector<T>& values)
{
    for (const std::string& format : Formats(conversions))
        for (const T value : values)
        {
            std::string expected;
            if constexpr (std::is_floating_point_v<T>)
                expected = Reference(format, value);
            else
                expected = Theirs(format.c_str(), value);
            // Stopping at the first difference keeps one defect from being reported for hundreds
            // of formats.
            ASSERT_EQ(Ours(format.c_str(), value), expected)
                << "format " << format << " value " << +value;
        }
}

// Copying the bytes reads the pattern as a double without breaking the language's aliasing rules.
double Bits(Uint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

TEST(Format, IntegersMatchTheCLibrary)
{
    // The smallest values have no positive counterpart in their type, so negating them to get
    // digits would overflow. Zero is special too: with precision 0 it prints no digits, and '#'
    // puts no 0x before it.
    ExpectSameAsC<int>({"d", "i"}, {0, 1, -1, 7, -42, 255, 100000, INT_MAX, INT_MIN});
    ExpectSameAsC<unsigned>({"u", "o", "x", "X"}, {0u, 1u, 8u, 255u, 0xDEADBEEFu, UINT_MAX});
    ExpectSameAsC<long>({"ld", "li"}, {0L, -1L, LONG_MAX, LONG_MIN, 1L << 40});
    ExpectSameAsC<unsigned long>({"lu", "lo", "lx", "lX"}, {0UL, ULONG_MAX, 1UL << 63});
    ExpectSameAsC<long long>({"lld"}, {LLONG_MIN, LLONG_MAX, -1000000000000LL});
    ExpectSameAsC<unsigned long long>({"llu", "llx"}, {ULLONG_MAX, 0ULL});
    ExpectSameAsC<size_t>({"zu", "zx"}, {0, SIZE_MAX});
    ExpectSameAsC<intmax_t>({"jd"}, {INTMAX_MIN, 0});
    ExpectSameAsC<ptrdiff_t>({"td"}, {PTRDIFF_MIN, -5});
}

// For example, 70000 becomes 4464 under h and 112 under hh, and 128 becomes -128 under hhd but
// stays 128 under hhu.
TEST(Format, ShortPrefixesNarrowTheValue)
{
    // The value is passed as an int and cut to the prefix's width, as the C library does.
    ExpectSameAsC<int>({"hd", "hu", "hx", "hhd", "hhu", "hhX"}, {0, -1, 70000, -32769, 300, 128});
}

TEST(Format, FloatingPointMatchesTheCLibrary)
{
    // Several values sit where %g changes style: 1e-4 stays fixed and 1e-5 takes an exponent,
    // while 999999.5 rounds to seven integer digits and so becomes 1e+06 at the default six.
    const std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        1.5,
        2.5,   // ties go to the even neighbour
        0.125, // an exact tie at two places
        0.375,
        1e23, // the nearest double lies below the decimal
        0.1,
        1.0 / 3.0,
        2.0 / 3.0,
        9.5,
        99.95,
        0.05,
        1e-5,
        1e-4,
        0.000123456,
        123456.5,
        999999.5,
        9.9999996,
        M_PI,
        -M_E,
        1e15,
        1e16,
        1e17,
        1e21,
        1e22,
        4503599627370496.5,
        9007199254740993.0,
        1e100,
        1e300,
        -1e-300,
        DBL_MAX,
        -DBL_MAX,
        DBL_MIN,
        DBL_TRUE_MIN,
        DBL_EPSILON,
        Bits(0x000FFFFFFFFFFFFFull), // the largest subnormal
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
    };
    ExpectSameAsC<double>({"f", "F", "e", "E", "g", "G"}, values);
    // The l prefix changes nothing for a double, so two values are enough.
    ExpectSameAsC<double>({"lf", "le", "lg"}, {M_PI, -0.0});
}

TEST(Format, AltGKeepsTrailingZerosWhenRoundingRaisesTheExponent)
{
    // These are literals because glibc differs here. 999.9 at three digits rounds to 1000, whose
    // exponent 3 is no longer below the precision, so the exponent style applies and '#' keeps its
    // zeros. 99.96 rounds to 100 with exponent 2, stays fixed and keeps only the point.
    EXPECT_EQ(Ours("%#g", 999999.5), "1.00000e+06");
    EXPECT_EQ(Ours("%#.3g", 999.9), "1.00e+03");
    EXPECT_EQ(Ours("%#.3G", 999.9), "1.00E+03");
    EXPECT_EQ(Ours("%#.3g", 99.96), "100.");
    EXPECT_EQ(Ours("%.3g", 999.9), "1e+03");
}

TEST(Format, RandomDoublesMatchTheCLibraryAtEveryPrecision)
{
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    while (values.size() < 1500)
    {
        // Random bit patterns spread over the whole exponent range, which a uniform range of
        // numbers would not. Infinities and NaNs are dropped, and the fixed seed repeats the same
        // values in each run.
        const double d = Bits(random());
        if (std::isfinite(d))
            values.push_back(d);
    }
    // Values near the usual range of game numbers, where most of the digits are significant.
    std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
    for (int i = 0; i < 1500; ++i)
        values.push_back(ordinary(random));
    // With 3000 values this makes 60000 comparisons. No double has more than 767 significant
    // decimal digits, so "%.800e" also covers the zeros after the last real one.
    const char* const formats[] = {"%.0f",  "%.1f",  "%.2f",  "%.6f",  "%.20f", "%f",    "%.0e",
                                   "%.1e",  "%.5e",  "%.16e", "%.40e", "%e",    "%.1g",  "%.6g",
                                   "%.15g", "%.17g", "%g",    "%#.3g", "%.25G", "%.800e"};
    for (const double value : values)
        for (const char* format : formats)
            ASSERT_EQ(Ours(format, value), Reference(format, value))
                << "format " << format << " bits " << std::hexfloat << value;
}

TEST(Format, FullExpansionsOfExtremeValues)
{
    // Every digit of the exact binary values, far beyond what a double holds.
    const double values[] = {DBL_TRUE_MIN, DBL_MIN, DBL_MAX, 0.1, 1e-310};
    // The smallest value, 2 to the power -1074, ends at decimal place 1074, so 1100 places show it
    // whole and 1080 still reach its last digit. Nothing is rounded up at these precisions, so
    // Theirs serves directly even for "%#.1100g".
    const char* const formats[] = {"%.1100f", "%.1100e", "%.1100g", "%#.1100g", "%1200.1080f"};
    for (const double value : values)
        for (const char* format : formats)
            ASSERT_EQ(Ours(format, value), Theirs(format, value)) << format << " " << value;
}

TEST(Format, TextPointersAndPercent)
{
    // The precisions 6 and 5 lie on either side of the length of "(null)": glibc prints that word
    // for a null string when it fits and nothing when the precision is smaller.
    const char* const formats[] = {"[%s]",   "[%10s]", "[%-10s]", "[%.2s]", "[%8.3s]",
                                   "[%05s]", "[%.0s]", "[%.6s]",  "[%.5s]"};
    for (const char* format : formats)
    {
        EXPECT_EQ(Ours(format, "abcdef"), Theirs(format, "abcdef")) << format;
        EXPECT_EQ(Ours(format, ""), Theirs(format, "")) << format;
        EXPECT_EQ(Ours(format, static_cast<const char*>(nullptr)),
                  Theirs(format, static_cast<const char*>(nullptr)))
            << format;
    }
    const char* const charFormats[] = {"[%c]", "[%5c]", "[%-5c]", "[%05c]"};
    for (const char* format : charFormats)
        EXPECT_EQ(Ours(format, 'q'), Theirs(format, 'q')) << format;
    // A zero character is real output, so the result has length 1 and is compared as a string
    // object, not as C text.
    EXPECT_EQ(Ours("%c", 0), std::string(1, '\0'));

    int object = 0;
    const char* const pointerFormats[] = {"[%p]",  "[%20p]", "[%-20p]", "[%020p]",
                                          "[%+p]", "[% p]",  "[%.20p]", "[%#p]"};
    for (const char* format : pointerFormats)
    {
        EXPECT_EQ(Ours(format, &object), Theirs(format, &object)) << format;
        EXPECT_EQ(Ours(format, static_cast<void*>(nullptr)),
                  Theirs(format, static_cast<void*>(nullptr)))
            << format;
    }
    EXPECT_EQ(Ours("%p", reinterpret_cast<void*>(UINTPTR_MAX)), "0xffffffffffffffff");
    // 99.95 rounds up to 100.0, which fills the width of 5 exactly.
    EXPECT_EQ(Ours("100%% %5.1f%%", 99.95), "100% 100.0%");
}

TEST(Format, StarTakesWidthAndPrecisionFromTheArguments)
{
    struct Case
    {
        int width;
        int precision;
    };
    // A negative width means left alignment in its absolute value, so -8 with precision 3 gives
    // "[3.142   ]" for pi. A negative precision counts as none, which brings back the default six
    // places.
    const Case cases[] = {{0, 0}, {8, 3}, {-8, 3}, {12, -1}, {-1, -5}, {1, 20}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Ours("[%*.*f]", c.width, c.precision, M_PI),
                  Theirs("[%*.*f]", c.width, c.precision, M_PI));
        EXPECT_EQ(Ours("[%*.*d]", c.width, c.precision, -42),
                  Theirs("[%*.*d]", c.width, c.precision, -42));
        // The text argument between the two stars checks that widths, precisions and values are
        // taken in the order of their directives.
        EXPECT_EQ(Ours("[%-*s|%.*s]", c.width, "ab", c.precision, "abcdef"),
                  Theirs("[%-*s|%.*s]", c.width, "ab", c.precision, "abcdef"));
    }
}

TEST(Format, FormatsTheCallersQuote)
{
    EXPECT_EQ(Ours("%8.8x%8.8x", 0x1234u, 0xABCDEF01u), "00001234abcdef01");
    EXPECT_EQ(Ours("Record_%08x_", 0xBEEFu), "Record_0000beef_");
    EXPECT_EQ(Ours("%c%c%s[ %d, %d, %d ]= ", 'a', 'b', "c", 1, -2, 3), "abc[ 1, -2, 3 ]= ");
    // A width is only a minimum: ten digits are printed in full although eight were asked for.
    EXPECT_EQ(Ours("0x%08lx", 0xFFFFFFFFFFL), "0xffffffffff");
    EXPECT_EQ(Ours("%ld", LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Ours("%02.2f|%6d|%33s", 1.005, 42, "x"), Theirs("%02.2f|%6d|%33s", 1.005, 42, "x"));
    // 0.05 is stored slightly above its decimal value and rounds up to 0.1, while 0.25 is an exact
    // tie and goes to the even 0.2.
    EXPECT_EQ(Ours("%.3g|+%.1f|%1.1f", 1234.5678, 0.05, 0.25), "1.23e+03|+0.1|0.2");
    EXPECT_EQ(Ours("%05u|CookieData%05u", 7u, 123456u), "00007|CookieData123456");
    for (int digit = 0; digit <= 9; ++digit)
    {
        const std::string format = "%." + std::to_string(digit) + "f%%";
        EXPECT_EQ(Ours(format.c_str(), 2.675), Theirs(format.c_str(), 2.675)) << format;
    }
}

// I64 is the Windows name of the ll prefix; the C library and its format check do not know it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
TEST(Format, I64PrefixMatchesLl)
{
    const long long values[] = {0, 1, -1, LLONG_MAX, LLONG_MIN, 1234567890123LL};
    // The left format goes to Ours and the right one, its ll twin, to the C library.
    const char* const pairs[][2] = {{"%I64d, ", "%lld, "},     {"%I64u, ", "%llu, "},
                                    {"%I64x", "%llx"},         {"%-20I64X|", "%-20llX|"},
                                    {"%+025I64d", "%+025lld"}, {"%#I64o", "%#llo"},
                                    {"%.30I64i", "%.30lli"}};
    for (const auto& pair : pairs)
        for (const long long value : values)
            EXPECT_EQ(Ours(pair[0], value), Theirs(pair[1], value)) << pair[0];
    // The next argument is read from the right place after a 64-bit one.
    EXPECT_EQ(Ours("%I64d %d", 1LL << 40, 7), "1099511627776 7");
}

TEST(Format, DirectivesOutsideTheLanguage)
{
    int written = 5;
    // %n would let a format write to memory; it is copied, and nothing is written.
    EXPECT_EQ(Ours("a%nb", &written), "a%nb");
    EXPECT_EQ(written, 5);
    // An unknown conversion is copied together with its width and takes no argument, so the 3 is
    // still there for %d.
    EXPECT_EQ(Ours("[%y] [%5y] %d", 3), "[%y] [%5y] 3");
    EXPECT_EQ(Ours("[%I32d]", 3), "[%I32d]");
    // When a directive breaks off, or its width or precision does not fit an int, output ends
    // there and keeps only the text before it.
    EXPECT_EQ(Ours("ab%5"), "ab");
    EXPECT_EQ(Ours("ab%"), "ab");
    EXPECT_EQ(Ours("ab%99999999999d", 1), "ab");
    EXPECT_EQ(Ours("ab%.99999999999d", 1), "ab");
    // INT_MIN is a negative width whose absolute value an int cannot hold, so it is handled like a
    // width that is too large.
    EXPECT_EQ(Ours("ab%*d", INT_MIN, 1), "ab");
    EXPECT_EQ(Ours(nullptr), "");
}
#pragma GCC diagnostic pop

TEST(Format, AppendsWithoutLengthLimit)
{
    const std::string big(100000, 'z');
    std::string out = "head:";
    PXFormat(out, "%s|%s", big.c_str(), "tail");
    EXPECT_EQ(out, "head:" + big + "|tail");
    // One digit, the point and 5000 places make 5002; below, 3000 padded characters and the bar
    // make 3001.
    EXPECT_EQ(Ours("%.5000f", 1.0).size(), 5002u);
    EXPECT_EQ(Ours("%-3000d|", 1).size(), 3001u);
}

TEST(Format, SprintfReplacesAndMayReadItsOwnText)
{
    cPXString s("old text that is replaced");
    s.Sprintf("%d", 12);
    EXPECT_STREQ(s.ToChar(), "12");
    // Arguments and even the format may be the string's own bytes.
    cPXString grow(std::string(200, 'a'));
    // The result needs 401 bytes while both arguments still point into the old 200, so it must be
    // complete before the old text is replaced or its memory moves.
    grow.Sprintf("%s-%s", grow.ToChar(), grow.ToChar());
    EXPECT_EQ(grow.str(), std::string(200, 'a') + "-" + std::string(200, 'a'));
    cPXString format("<%s>");
    // The inserted "<%s>" is not scanned again, so its %s stays as text.
    format.Sprintf(format.ToChar(), format.ToChar());
    EXPECT_STREQ(format.ToChar(), "<<%s>>");
    cPXString appended(std::string(100, 'b'));
    appended.AppendSprintf("%s", appended.ToChar());
    EXPECT_EQ(appended.str(), std::string(200, 'b'));

    // The interface's formatted assignment is the same formatter.
    cPXString target;
    cIKWString& through = target;
    through.Sprintf("%s=%u", "n", 5u);
    EXPECT_STREQ(target.ToChar(), "n=5");
}

// Texts from data fill their string conversions and never read more: an integer or a pointer
// conversion stays text, and a conversion past the values is left empty.
TEST(FillStrings, FillsOnlyStringConversionsInOrder)
{
    // Width and precision are accepted but not applied, so "%-8s" gives just "a". Conversions of
    // other kinds use up no value: Ada is still there for the final %s. A null value fills in as
    // empty, %% becomes one percent sign, and an unfinished directive stays as text, where
    // PXVFormat would drop it.
    const struct
    {
        const char* text;
        std::initializer_list<const char*> values;
        const char* expected;
    } cases[] = {
        {"%s works in %s.", {"Ada", "Eastwick"}, "Ada works in Eastwick."},
        {"%-8s|%10.3s", {"a", "b"}, "a|b"},
        {"100%% of %s", {"Ada"}, "100% of Ada"},
        {"%d %n %p %x %s", {"Ada"}, "%d %n %p %x Ada"},
        {"%s and %s", {"Ada"}, "Ada and "},
        {"%s", {nullptr}, ""},
        {"ends in %", {"Ada"}, "ends in %"},
        {"%5", {"Ada"}, "%5"},
        {"no conversion", {"Ada"}, "no conversion"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXFillStrings(c.text, c.values), c.expected) << c.text;
    EXPECT_EQ(PXFillStrings(nullptr, {"Ada"}), "");
}

// A tool's tip text takes its count once; a second conversion, or one of another kind, is text.
TEST(FillCount, FillsOnlyTheFirstIntegerConversion)
{
    // A conversion of another kind before the integer does not use up the count: "%s costs %d"
    // still gets its 7. The width in "%5i" is dropped, and %x does not qualify although it takes
    // an integer.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%d lots", "7 lots"},         {"%u of %d", "7 of %d"},       {"%5i left", "7 left"},
        {"%s costs %d", "%s costs 7"}, {"100%% in %x", "100% in %x"}, {"ends in %", "ends in %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXFillCount(c.text, 7), c.expected) << c.text;
    EXPECT_EQ(PXFillCount(nullptr, 7), "");
}
