/*
 * Turns the number at the start of a text into an integer or a double. The readers take a
 * zero-terminated text and stop at the first character that does not fit, so the terminator ends
 * their loops without a length. The integer readers do their own arithmetic, while the
 * locale-independent double reader first measures the number and then hands just that range to
 * std::from_chars. No state is kept between calls.
 */
#include "util/PXNumbers.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace
{

// Tested by hand because the C library's isspace depends on the locale and is undefined for a
// negative char.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a digit in bases up to 16, or 16 for anything else.
Uint32 DigitValue(char c)
{
    if (IsDigit(c))
    {
        return static_cast<Uint32>(c - '0');
    }
    if (c >= 'a' && c <= 'f')
    {
        return static_cast<Uint32>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F')
    {
        return static_cast<Uint32>(c - 'A' + 10);
    }
    return 16;
}

// The second character is read only after a '0', so an empty text is not read past its terminator.
bool HasHexPrefix(const char* text)
{
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

const char* SkipSpace(const char* text)
{
    while (IsSpace(*text))
    {
        ++text;
    }
    return text;
}

// strtoul's rules with a 32-bit result.
Uint32 ConvertUnsigned32(const char* text, Uint32 base)
{
    text = SkipSpace(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
    {
        negative = *text == '-';
        ++text;
    }
    if (base == 16 && HasHexPrefix(text) && DigitValue(text[2]) < 16)
    {
        text += 2;
    }
    Uint64 value = 0;
    bool overflow = false;
    for (Uint32 digit = DigitValue(*text); digit < base; digit = DigitValue(*++text))
    {
        value = value * base + digit;
        // The value fits 32 bits before each step, so even value * 16 + 15 fits in 64. Starting
        // again from 0 after an overflow keeps that true, and the flag then decides the result
        // whatever the sign.
        if (value > 0xFFFFFFFFu)
        {
            overflow = true;
            value = 0;
        }
    }
    if (overflow)
    {
        return 0xFFFFFFFFu;
    }
    const Uint32 result = static_cast<Uint32>(value);
    return negative ? 0u - result : result;
}

Uint64 ConvertHex(const char* text, Uint32 maxDigits)
{
    if (text == nullptr)
    {
        return 0;
    }
    text = SkipSpace(text);
    if (HasHexPrefix(text))
    {
        text += 2;
    }
    Uint64 value = 0;
    // Sixteen digits of 4 bits just fill the result. With a limit of 8, "123456789" gives
    // 0x12345678 and the 9 stays unread.
    for (Uint32 i = 0; i < maxDigits && DigitValue(text[i]) < 16; ++i)
    {
        value = (value << 4) | DigitValue(text[i]);
    }
    return value;
}

// Finds the end of the unsigned decimal number at text (text itself when there is none) and
// the decimal order of its first significant digit, which tells an overflow from an underflow.
const char* ScanDecimal(const char* text, Sint64& order)
{
    const char* p = text;
    bool significant = false;
    bool anyDigit = false;
    // Order n means a value from 10^(n-1) up to but not including 10^n: "123.4" gives 3 and
    // "0.001" gives -2. Zeros before the first significant digit count only after the point.
    order = 0;
    for (; IsDigit(*p); ++p)
    {
        anyDigit = true;
        significant = significant || *p != '0';
        order += significant ? 1 : 0;
    }
    if (*p == '.')
    {
        for (++p; IsDigit(*p); ++p)
        {
            anyDigit = true;
            significant = significant || *p != '0';
            order -= significant ? 0 : 1;
        }
    }
    if (!anyDigit)
    {
        return text;
    }
    const char* q = p + 1;
    // An exponent counts only when a digit follows, so "1e+" ends after the 1. The tests run left
    // to right, so nothing behind the terminator is read.
    if ((*p == 'e' || *p == 'E') && (IsDigit(*q) || ((*q == '+' || *q == '-') && IsDigit(q[1]))))
    {
        const bool negativeExponent = *q == '-';
        q += IsDigit(*q) ? 0 : 1;
        Sint64 exponent = 0;
        for (; IsDigit(*q); ++q)
        {
            // past any double's range already; the cap keeps the sum from overflowing
            exponent = exponent < 100000000 ? exponent * 10 + (*q - '0') : exponent;
        }
        order += negativeExponent ? -exponent : exponent;
        p = q;
    }
    return p;
}

} // namespace

Uint32 PXStrToUint32(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    const char* p = text;
    while (IsDigit(*p))
    {
        ++p;
    }
    // "12ab" is read as 0x12ab, but "12 ab" as decimal 12, because the space comes before the
    // letter.
    const bool hex = HasHexPrefix(text) || DigitValue(*p) < 16;
    return ConvertUnsigned32(text, hex ? 16 : 10);
}

Sint64 PXStrToInt64(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    text = SkipSpace(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
    {
        negative = *text == '-';
        ++text;
    }
    Uint64 value = 0;
    for (; IsDigit(*text); ++text)
    {
        value = value * 10 + static_cast<Uint64>(*text - '0');
    }
    // Negating while unsigned lets the magnitude 2^63 through, which a Sint64 cannot hold as a
    // positive number.
    return static_cast<Sint64>(negative ? 0u - value : value);
}

Uint32 PXHexToUint32(const char* text)
{
    return static_cast<Uint32>(ConvertHex(text, 8));
}

Uint64 PXHexToUint64(const char* text)
{
    return ConvertHex(text, 16);
}

double PXAtof(const char* text)
{
    if (text == nullptr)
    {
        return 0.0;
    }
    const char* start = SkipSpace(text);
    bool negative = false;
    if (*start == '+' || *start == '-')
    {
        negative = *start == '-';
        ++start;
    }
    Sint64 order = 0;
    const char* const end = ScanDecimal(start, order);
    // Words such as "inf" and "nan", which from_chars would accept, end here as 0.
    if (end == start)
    {
        return 0.0;
    }
    double value = 0.0;
    // from_chars reports overflow and underflow with the same code and leaves value unchanged, so
    // the order tells them apart: "1e400" has order 401 and becomes infinity, "1e-400" has order
    // -399 and becomes 0.
    if (std::from_chars(start, end, value, std::chars_format::general).ec ==
        std::errc::result_out_of_range)
    {
        value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

double PXLocaleAtof(const char* text)
{
    return text == nullptr ? 0.0 : std::strtod(text, nullptr);
}
