/*
 * Walks a format and a text side by side, storing numbers into caller-owned variables as it goes.
 * KWScanText drives the walk, _ScanNumber turns one digit run into a clamped 64-bit value, and
 * cKWScanTarget::Store narrows it to the target's 32 bits. The first mismatch ends the scan, and
 * earlier stores stay.
 */
#include "ui/layout/KWLayoutScan.h"

#include <limits>

namespace
{

bool _IsScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int _ScanDigit(char c, int base)
{
    // 16 stands for "no digit" because it fails the test below for both bases; 'a' gives 10, which
    // passes for base 16 and answers -1 for base 10.
    int value = 16;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// One number at text; false when no digit follows the white space and the sign. The value is
// the number as the conversion stores it, in 64 bits.
bool _ScanNumber(const char*& text, char conversion, Sint64& value)
{
    const char* at = text;
    while (_IsScanSpace(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    const int base = conversion == 'x' ? 16 : 10;
    // The prefix is skipped only when a hexadecimal digit follows it, so "0xg" reads as 0 and
    // leaves "xg" unread.
    if (base == 16 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && _ScanDigit(at[2], 16) >= 0)
        at += 2;
    if (_ScanDigit(*at, base) < 0)
        return false;
    // Past this the magnitude stays put: every limit of the conversions lies below it.
    constexpr Uint64 kCeiling = Uint64(1) << 40;
    Uint64 magnitude = 0;
    for (int digit; (digit = _ScanDigit(*at, base)) >= 0; ++at)
        magnitude = magnitude >= kCeiling ? kCeiling : magnitude * base + Uint64(digit);
    // The caller's position moves only on success.
    text = at;
    if (conversion == 'd')
    {
        constexpr Sint64 kMax = std::numeric_limits<Sint32>::max();
        const Sint64 signedValue = negative ? -Sint64(magnitude) : Sint64(magnitude);
        // "-2147483649" becomes -2147483648 here.
        value = signedValue > kMax ? kMax : signedValue < -kMax - 1 ? -kMax - 1 : signedValue;
        return true;
    }
    constexpr Uint64 kMax = std::numeric_limits<Uint32>::max();
    if (magnitude > kMax)
        value = Sint64(kMax);
    else
        value = Sint64(negative ? Uint32(0u - Uint32(magnitude)) : Uint32(magnitude));
    return true;
}

} // namespace

void cKWScanTarget::Store(Sint64 value) const
{
    if (mpSigned)
        *mpSigned = static_cast<Sint32>(value);
    else if (mpUnsigned)
        *mpUnsigned = static_cast<Uint32>(value);
}

Uint32 KWScanText(const char* text, const char* format,
                  std::initializer_list<cKWScanTarget> targets)
{
    Uint32 stored = 0;
    if (!text || !format)
        return stored;
    const cKWScanTarget* target = targets.begin();
    const char* at = text;
    for (const char* f = format; *f; ++f)
    {
        if (_IsScanSpace(*f))
        {
            while (_IsScanSpace(*at))
                ++at;
            continue;
        }
        if (*f == '%' && (f[1] == 'd' || f[1] == 'u' || f[1] == 'x'))
        {
            ++f;
            Sint64 value = 0;
            if (target == targets.end() || !_ScanNumber(at, *f, value))
                break;
            target++->Store(value);
            ++stored;
            continue;
        }
        // At the end of the text *at is the terminator, which equals no format character, so the
        // scan cannot run past it.
        if (*at != *f)
            break;
        ++at;
    }
    return stored;
}
