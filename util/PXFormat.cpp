/*
 * Formats text in the manner of printf without the C library's formatter, so the output does not
 * depend on the locale. The main loop copies literal text, parses each directive into a Directive
 * and passes it with the argument list to a formatter for its type; the formatters leave sign,
 * padding and width to one common routine. Floating-point values go through an exact decimal
 * expansion that yields digits on demand and is rounded once. Output is built in a per-thread
 * buffer before it reaches the caller's string. The fill functions at the end are separate: they
 * put ready strings into a text whose conversions may not match the values.
 */
#include "util/PXFormat.h"

#include "util/PXTypes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{

enum class eSize
{
    kDefault,
    kChar,
    kShort,
    kLong,
    kLongLong,
    kIntMax,
    kSize,
    kPtrDiff,
};

// One parsed directive. The flags are recorded as written, and conflicts are settled later: left
// beats zero in _Emit, plus beats space in the formatters.
struct Directive
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    size_t width = 0;
    int precision = -1; // -1: none given
    eSize size = eSize::kDefault;
    char conversion = 0;
};

// A va_list inside a struct can be handed to helpers by reference on every ABI.
struct Arguments
{
    va_list list;
};

// Pads to the width around prefix (sign, "0x"), leading zeroes and body.
void _Emit(std::string& out, const Directive& d, std::string_view prefix, size_t zeroes,
           std::string_view body, bool zeroPad)
{
    const size_t length = prefix.size() + zeroes + body.size();
    // The common case needs no padding and no zeroes.
    if (d.width <= length && zeroes == 0)
    {
        out.append(prefix);
        out.append(body);
        return;
    }
    const size_t pad = d.width > length ? d.width - length : 0;
    // The order of the pieces matters: blanks go outside the prefix, zero padding goes between
    // prefix and body. For -42 in "%08d" the length is 3 and the pad 5, giving "-0000042"; "%8d"
    // puts the five blanks before the '-'.
    if (!d.left && !zeroPad)
        out.append(pad, ' ');
    out.append(prefix);
    if (!d.left && zeroPad)
        out.append(pad, '0');
    out.append(zeroes, '0');
    out.append(body);
    if (d.left)
        out.append(pad, ' ');
}

// Takes the magnitude and the sign apart, writes the digits backwards from the end of a buffer,
// then works out precision zeroes and prefix. "%#.5x" of 255 has the digits "ff", 3 zeroes and the
// prefix "0x", so it gives "0x000ff".
void _FormatInteger(std::string& out, const Directive& d, Uint64 magnitude, bool negative)
{
    unsigned base = 10;
    const char* digitSet = "0123456789abcdef";
    switch (d.conversion)
    {
        case 'o':
            base = 8;
            break;
        case 'X':
            digitSet = "0123456789ABCDEF";
            [[fallthrough]];
        case 'x':
        case 'p':
            base = 16;
            break;
        default:
            break;
    }
    // The longest case is octal, where 64 bits take 22 digits.
    char buffer[24];
    char* const end = buffer + sizeof(buffer);
    char* begin = end;
    // Each base by its own loop, so that the compiler divides by a constant or shifts.
    if (base == 10)
    {
        for (Uint64 v = magnitude; v != 0; v /= 10)
            *--begin = char('0' + v % 10);
    }
    else
    {
        const unsigned shift = base == 16 ? 4 : 3;
        for (Uint64 v = magnitude; v != 0; v >>= shift)
            *--begin = digitSet[v & (base - 1)];
    }
    size_t digits = static_cast<size_t>(end - begin);
    // The loops write nothing for 0, so its digit is added here, except with an explicit precision
    // of 0, for which C prints no digits.
    if (magnitude == 0 && d.precision != 0)
    {
        *--begin = '0';
        digits = 1;
    }
    size_t zeroes = d.precision > 0 && static_cast<size_t>(d.precision) > digits
                        ? static_cast<size_t>(d.precision) - digits
                        : 0;
    // In octal '#' asks for a leading 0: 8 gives "010". A number already led by 0, or widened by
    // precision zeroes, gets no other. The test for no digits comes first because begin then
    // points past the buffer.
    if (d.alt && base == 8 && zeroes == 0 && (digits == 0 || *begin != '0'))
        zeroes = 1;

    // Room for a sign and "0x".
    char prefix[3];
    size_t prefixLength = 0;
    const bool isSigned = d.conversion == 'd' || d.conversion == 'i' || d.conversion == 'p';
    if (negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && d.plus)
        prefix[prefixLength++] = '+';
    else if (isSigned && d.space)
        prefix[prefixLength++] = ' ';
    if (d.conversion == 'p' || (d.alt && base == 16 && magnitude != 0))
    {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = d.conversion == 'X' ? 'X' : 'x';
    }
    // A given precision switches the zero flag off for integers, so "%08.3d" of 5 is padded with
    // blanks to "     005".
    _Emit(out, d, std::string_view(prefix, prefixLength), zeroes, std::string_view(begin, digits),
          d.zero && d.precision < 0);
}

void _FormatSigned(std::string& out, const Directive& d, Arguments& args)
{
    Sint64 value;
    switch (d.size)
    {
        case eSize::kChar:
            // A variadic call promotes char and short to int, so an int is read and then narrowed:
            // "%hhd" of 300 gives 44.
            value = static_cast<signed char>(va_arg(args.list, int));
            break;
        case eSize::kShort:
            value = static_cast<short>(va_arg(args.list, int));
            break;
        case eSize::kLong:
            value = va_arg(args.list, long);
            break;
        case eSize::kLongLong:
            value = va_arg(args.list, long long);
            break;
        case eSize::kIntMax:
            value = va_arg(args.list, intmax_t);
            break;
        case eSize::kSize:
        case eSize::kPtrDiff:
            value = va_arg(args.list, ptrdiff_t);
            break;
        default:
            value = va_arg(args.list, int);
            break;
    }
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const Uint64 magnitude =
        value < 0 ? 0 - static_cast<Uint64>(value) : static_cast<Uint64>(value);
    _FormatInteger(out, d, magnitude, value < 0);
}

void _FormatUnsigned(std::string& out, const Directive& d, Arguments& args)
{
    Uint64 value;
    switch (d.size)
    {
        case eSize::kChar:
            value = static_cast<unsigned char>(va_arg(args.list, unsigned));
            break;
        case eSize::kShort:
            // Narrowing drops the upper bits, so "%hu" of 65537 gives 1.
            value = static_cast<unsigned short>(va_arg(args.list, unsigned));
            break;
        case eSize::kLong:
            value = va_arg(args.list, unsigned long);
            break;
        case eSize::kLongLong:
            value = va_arg(args.list, unsigned long long);
            break;
        case eSize::kIntMax:
            value = va_arg(args.list, uintmax_t);
            break;
        case eSize::kSize:
        case eSize::kPtrDiff:
            value = va_arg(args.list, size_t);
            break;
        default:
            value = va_arg(args.list, unsigned);
            break;
    }
    _FormatInteger(out, d, value, false);
}

// The exact decimal expansion of a finite, non-negative double: its integer digits, then as many
// fraction digits as are asked for. A double is a dyadic fraction, so its expansion ends and
// rounding it is exact. The fraction is a numerator over 2^(32 * mLimbs); multiplying it by 10^9
// pushes the next nine digits out of the top.
class ExactDecimal
{
public:
    explicit ExactDecimal(double value);

    // Digits before the decimal point; 0 when the value is below 1.
    size_t Point() const { return mPoint; }
    // Makes digits [0, count) available, unless the expansion ends first.
    void Extend(size_t count);
    // Past the stored digits this answers '0', which is true of the expansion only if Extend has
    // been asked for that index before.
    char Digit(size_t index) const { return index < mDigits.size() ? mDigits[index] : '0'; }
    bool NonZeroFrom(size_t index) const;
    // Index of the first non-zero digit; the value must not be zero.
    size_t FirstSignificant();
    void CopyDigits(size_t first, size_t end, std::string& out) const;

private:
    // The largest fraction fills 34 limbs, and the highest limb that _SetInteger writes is 33, so
    // both fit.
    static constexpr size_t kMaxLimbs = 36; // 1074 fraction bits, or 1024 integer bits
    static constexpr Uint32 kChunk = 1000000000;

    void _SetInteger(Uint64 mantissa, int shift);
    void _AppendChunk(Uint32 chunk, bool leadingZeros);
    bool _Exhausted() const { return mLow == mTop; }

    // Integer digits and fraction digits in one run without a point; mPoint is where the fraction
    // starts.
    std::string mDigits;
    size_t mPoint = 0;
    // Lowest limb first. Only the limbs from mLow up to mTop can be non-zero, which keeps the
    // multiplications short.
    Uint32 mFraction[kMaxLimbs] = {};
    size_t mLimbs = 0;
    size_t mLow = 0; // lowest non-zero limb
    size_t mTop = 0; // one past the highest non-zero limb
};

ExactDecimal::ExactDecimal(double value)
{
    const Uint64 bits = std::bit_cast<Uint64>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    Uint64 mantissa = bits & ((Uint64(1) << 52) - 1);
    // The value is mantissa * 2^exponent. A zero exponent field marks a subnormal number without
    // the hidden bit; otherwise the bias of 1023 plus the 52 fraction bits gives 1075.
    int exponent = -1074;
    if (biased != 0)
    {
        mantissa |= Uint64(1) << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0)
        return;
    // With its trailing zero bits removed the mantissa is odd, so the value is whole exactly when
    // the exponent is not negative. 0.5 becomes 1 * 2^-1.
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
    if (exponent >= 0)
    {
        _SetInteger(mantissa, exponent);
        return;
    }
    const int k = -exponent;
    Uint64 fraction = mantissa;
    // Splits integer part and fraction: 2.5 is 5 * 2^-1, so the integer is 2 and the fraction 1
    // over 2. From k = 64 on the shifts would be undefined, but a mantissa of at most 53 bits is
    // then below 1 and is all fraction.
    if (k < 64)
    {
        _SetInteger(mantissa >> k, 0);
        fraction = mantissa & ((Uint64(1) << k) - 1);
    }
    // Scale the numerator so that the denominator is a whole number of limbs.
    const int shift = (32 - k % 32) % 32;
    // For 2.5, k is 1 and shift 31, so the one limb holds 0x80000000, half of 2^32.
    mLimbs = static_cast<size_t>((k + shift) / 32);
    const Uint64 low = fraction << shift;
    // Shifting a 64-bit number by 64 is undefined, hence the separate case for 0.
    const Uint64 high = shift == 0 ? 0 : fraction >> (64 - shift);
    const Uint32 parts[3] = {static_cast<Uint32>(low), static_cast<Uint32>(low >> 32),
                             static_cast<Uint32>(high)};
    for (size_t i = 0; i < 3 && i < mLimbs; ++i)
        mFraction[i] = parts[i];
    mLow = mLimbs;
    mTop = 0;
    for (size_t i = 0; i < mLimbs; ++i)
    {
        if (mFraction[i] != 0)
        {
            mLow = std::min(mLow, i);
            mTop = i + 1;
        }
    }
    if (mLow == mLimbs)
        mLow = mTop = 0;
}

void ExactDecimal::_SetInteger(Uint64 mantissa, int shift)
{
    if (mantissa == 0)
        return;
    // The mantissa has at most 53 bits, so up to a shift of 11 the integer fits 64 bits and at
    // most 20 digits.
    if (shift <= 11)
    {
        Uint64 v = mantissa << shift; // at most 53 + 11 bits
        char buffer[20];
        char* begin = buffer + sizeof(buffer);
        for (; v != 0; v /= 10)
            *--begin = static_cast<char>('0' + v % 10);
        mDigits.assign(begin, buffer + sizeof(buffer));
        mPoint = mDigits.size();
        return;
    }
    Uint32 limbs[kMaxLimbs] = {};
    const size_t word = static_cast<size_t>(shift / 32);
    const int bit = shift % 32;
    const Uint64 low = mantissa << bit;
    const Uint64 high = bit == 0 ? 0 : mantissa >> (64 - bit);
    limbs[word] = static_cast<Uint32>(low);
    limbs[word + 1] = static_cast<Uint32>(low >> 32);
    limbs[word + 2] = static_cast<Uint32>(high);
    size_t top = word + 3;
    Uint32 chunks[kMaxLimbs + 2];
    size_t count = 0;
    // Divides the whole number by 10^9 again and again, from the highest limb down; each remainder
    // is the next nine digits, lowest first. A remainder is below 10^9, so joined with a limb it
    // fits 64 bits and the quotient fits a limb.
    while (top > 0)
    {
        Uint64 remainder = 0;
        for (size_t i = top; i-- > 0;)
        {
            const Uint64 current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<Uint32>(current / kChunk);
            remainder = current % kChunk;
        }
        chunks[count++] = static_cast<Uint32>(remainder);
        while (top > 0 && limbs[top - 1] == 0)
            --top;
    }
    // The highest chunk opens the number and drops its leading zeros; the later ones must keep all
    // nine digits to hold their places.
    _AppendChunk(chunks[count - 1], false);
    for (size_t i = count - 1; i-- > 0;)
        _AppendChunk(chunks[i], true);
    mPoint = mDigits.size();
}

void ExactDecimal::_AppendChunk(Uint32 chunk, bool leadingZeros)
{
    // A chunk of 42 gives "000000042", or "42" without leading zeros. The last digit stays in
    // either case.
    char buffer[9];
    for (int i = 8; i >= 0; --i)
    {
        buffer[i] = static_cast<char>('0' + chunk % 10);
        chunk /= 10;
    }
    size_t first = 0;
    if (!leadingZeros)
        while (first < 8 && buffer[first] == '0')
            ++first;
    mDigits.append(buffer + first, buffer + 9);
}

void ExactDecimal::Extend(size_t count)
{
    // Each turn adds nine digits, so more than count may become available. For 0.5 the limb
    // 0x80000000 times 10^9 leaves limb 0 and carry 500000000: the digits "500000000", and the
    // fraction is used up.
    while (mDigits.size() < count && !_Exhausted())
    {
        Uint64 carry = 0;
        for (size_t i = mLow; i < mTop; ++i)
        {
            const Uint64 product = Uint64(mFraction[i]) * kChunk + carry;
            mFraction[i] = static_cast<Uint32>(product);
            carry = product >> 32;
        }
        Uint32 chunk = 0;
        // Below the top limb a carry still belongs to the fraction, so these nine digits are
        // zeros. Only what leaves the highest limb is a chunk of digits.
        if (mTop < mLimbs)
        {
            if (carry != 0)
                mFraction[mTop++] = static_cast<Uint32>(carry);
        }
        else
            chunk = static_cast<Uint32>(carry);
        // Multiplying by 10^9 adds nine factors of two, so the low limbs become zero one after
        // another and the expansion comes to an end.
        while (mLow < mTop && mFraction[mLow] == 0)
            ++mLow;
        if (mLow == mTop)
            mLow = mTop = 0;
        _AppendChunk(chunk, true);
    }
}

bool ExactDecimal::NonZeroFrom(size_t index) const
{
    // A remaining fraction means that some later digit is not zero. This answers for index only if
    // every digit before it has been produced, as _RoundDigits makes sure with Extend.
    if (!_Exhausted())
        return true;
    for (size_t i = index; i < mDigits.size(); ++i)
        if (mDigits[i] != '0')
            return true;
    return false;
}

size_t ExactDecimal::FirstSignificant()
{
    // For zero this loop would not end, so _Significant handles zero before calling it.
    for (size_t i = 0;; ++i)
    {
        Extend(i + 1);
        if (Digit(i) != '0')
            return i;
    }
}

void ExactDecimal::CopyDigits(size_t first, size_t end, std::string& out) const
{
    const size_t available = std::min(end, mDigits.size());
    if (first < available)
        out.append(mDigits, first, available - first);
    // The part beyond the stored digits is filled with '0', also when first itself lies beyond
    // them.
    out.append(end - std::max(first, available), '0');
}

// Keeps digits [first, end) of the expansion, rounded to nearest with ties to even, as the C
// library does in the default rounding mode. A carry out of the first digit adds a leading '1'
// and sets carried.
std::string _RoundDigits(ExactDecimal& x, size_t first, size_t end, bool& carried)
{
    // One digit more than is kept, since the guard digit decides the rounding.
    x.Extend(end + 1);
    std::string kept;
    kept.reserve(end - first + 1);
    x.CopyDigits(first, end, kept);
    const char guard = x.Digit(end);
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    carried = false;
    // A guard of 5 is a tie only if nothing follows it, and then an odd last digit goes up: "%.0f"
    // gives "2" for 2.5 and "4" for 3.5.
    if (guard > '5' || (guard == '5' && (x.NonZeroFrom(end + 1) || odd)))
    {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        // Either all kept digits were 9, so "99" becomes "100", or none were kept, as for 0.7 in
        // "%.0f", where the new '1' is the whole result.
        if (i == 0)
        {
            kept.insert(kept.begin(), '1');
            carried = true;
        }
        else
            ++kept[i - 1];
    }
    return kept;
}

// precision + 1 significant digits and the decimal exponent of the first.
std::string _Significant(ExactDecimal& x, bool isZero, size_t precision, int& exponent)
{
    if (isZero)
    {
        exponent = 0;
        return std::string(precision + 1, '0');
    }
    const size_t first = x.FirstSignificant();
    // The place of the first digit relative to the point: 123.4 has point 3 and first 0, so 2;
    // 0.05 has point 0 and first 1, so -2.
    exponent = static_cast<int>(x.Point()) - static_cast<int>(first) - 1;
    bool carried = false;
    std::string digits = _RoundDigits(x, first, first + precision + 1, carried);
    // The carry made one digit too many, and its last is a 0. In "%.1e" 9.99 becomes "100", which
    // is cut to "10" with exponent 1, giving "1.0e+01".
    if (carried)
    {
        digits.pop_back();
        ++exponent;
    }
    return digits;
}

void _AppendExponent(std::string& body, char letter, int exponent)
{
    body += letter;
    body += exponent < 0 ? '-' : '+';
    const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    // The exponent has at least two digits.
    if (magnitude < 10)
        body += '0';
    body += std::to_string(magnitude);
}

void _StripZeros(std::string& body, size_t pointAt)
{
    // pointAt is the index of the '.', where the stripping stops, so zeros before it survive.
    // "1.500" becomes "1.5", and "100.00" becomes "100" because a bare point goes too.
    size_t n = body.size();
    while (n > pointAt + 1 && body[n - 1] == '0')
        --n;
    if (n == pointAt + 1)
        --n;
    body.resize(n);
}

void _FormatFloat(std::string& out, const Directive& d, double value)
{
    const bool upper = d.conversion == 'F' || d.conversion == 'E' || d.conversion == 'G';
    char sign[1];
    size_t signLength = 0;
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss: -0.0
    // prints "-0.000000".
    if (std::signbit(value))
        sign[signLength++] = '-';
    else if (d.plus)
        sign[signLength++] = '+';
    else if (d.space)
        sign[signLength++] = ' ';
    const std::string_view prefix(sign, signLength);

    if (!std::isfinite(value))
    {
        const char* text = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // Infinity and NaN are padded with blanks even under the zero flag.
        _Emit(out, d, prefix, 0, text, false);
        return;
    }
    const bool isZero = value == 0;
    ExactDecimal x(std::fabs(value));
    const size_t precision = d.precision < 0 ? 6 : static_cast<size_t>(d.precision);
    std::string body;
    // Setting this bit turns an ASCII capital into its small letter.
    const char kind = static_cast<char>(d.conversion | 0x20);
    if (kind == 'f')
    {
        bool carried = false;
        const std::string digits = _RoundDigits(x, 0, x.Point() + precision, carried);
        // A carry lengthens the integer part by one digit: "%.1f" of 9.96 keeps "99", which
        // becomes "100" with the point after two digits, "10.0".
        const size_t point = x.Point() + (carried ? 1 : 0);
        body.reserve(digits.size() + 2);
        if (point == 0)
            body += '0';
        else
            body.append(digits, 0, point);
        if (precision > 0 || d.alt)
            body += '.';
        body.append(digits, point, std::string::npos);
    }
    else if (kind == 'e')
    {
        int exponent = 0;
        const std::string digits = _Significant(x, isZero, precision, exponent);
        body += digits[0];
        if (precision > 0 || d.alt)
            body += '.';
        body.append(digits, 1, std::string::npos);
        _AppendExponent(body, upper ? 'E' : 'e', exponent);
    }
    else
    {
        // For 'g' the precision counts significant digits, and 0 is taken as 1.
        const size_t significant = precision == 0 ? 1 : precision;
        int exponent = 0;
        const std::string digits = _Significant(x, isZero, significant - 1, exponent);
        // The style is chosen by the exponent after rounding. In "%g" 999999.5 rounds to 1000000
        // with exponent 6, which is not below 6, so it prints "1e+06".
        if (exponent >= -4 && exponent < static_cast<int>(significant))
        {
            size_t pointAt;
            if (exponent >= 0)
            {
                const size_t whole = static_cast<size_t>(exponent) + 1;
                body.append(digits, 0, whole);
                pointAt = body.size();
                body += '.';
                body.append(digits, whole, std::string::npos);
            }
            else
            {
                body = "0.";
                pointAt = 1;
                // 0.00012 has exponent -4, so three zeros go between "0." and the digits.
                body.append(static_cast<size_t>(-exponent - 1), '0');
                body += digits;
            }
            if (!d.alt)
                _StripZeros(body, pointAt);
        }
        else
        {
            body += digits[0];
            body += '.';
            body.append(digits, 1, std::string::npos);
            if (!d.alt)
                _StripZeros(body, 1);
            _AppendExponent(body, upper ? 'E' : 'e', exponent);
        }
    }
    // Unlike for integers, the zero flag holds here even with a precision.
    _Emit(out, d, prefix, 0, body, d.zero);
}

void _FormatString(std::string& out, const Directive& d, const char* text)
{
    // A null text prints as "(null)", or as nothing when the precision is too short for the whole
    // word.
    if (!text)
        text = d.precision < 0 || d.precision >= 6 ? "(null)" : "";
    // With a precision the text need not be zero-terminated within it.
    size_t length = 0;
    if (d.precision < 0)
        length = std::strlen(text);
    else
    {
        const void* end = std::memchr(text, 0, static_cast<size_t>(d.precision));
        length = end ? static_cast<size_t>(static_cast<const char*>(end) - text)
                     : static_cast<size_t>(d.precision);
    }
    _Emit(out, d, {}, 0, std::string_view(text, length), false);
}

// Reads a decimal number; false when it does not fit an int.
bool _ReadNumber(const char*& p, int& value)
{
    // Without digits the value is 0, so "%.f" means precision 0. Testing after every digit stops a
    // long number before v could overflow.
    long long v = 0;
    while (*p >= '0' && *p <= '9')
    {
        v = v * 10 + (*p++ - '0');
        if (v > INT_MAX)
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Parses the directive after '%' and advances p past it; false when the output must stop (the
// format ends inside the directive, or a width or precision does not fit an int).
bool _ParseDirective(const char*& p, Directive& d, Arguments& args)
{
    for (;; ++p)
    {
        if (*p == '-')
            d.left = true;
        else if (*p == '+')
            d.plus = true;
        else if (*p == ' ')
            d.space = true;
        else if (*p == '0')
            d.zero = true;
        else if (*p == '#')
            d.alt = true;
        else
            break;
    }
    int width = 0;
    if (*p == '*')
    {
        ++p;
        width = va_arg(args.list, int);
        // INT_MIN has no positive counterpart in an int, so it cannot be negated below.
        if (width == INT_MIN)
            return false;
        if (width < 0)
        {
            // A negative width from the arguments means left alignment with its magnitude.
            d.left = true;
            width = -width;
        }
    }
    else if (!_ReadNumber(p, width))
        return false;
    d.width = static_cast<size_t>(width);
    if (*p == '.')
    {
        ++p;
        if (*p == '*')
        {
            ++p;
            const int precision = va_arg(args.list, int);
            d.precision = precision < 0 ? -1 : precision;
        }
        else if (!_ReadNumber(p, d.precision))
            return false;
    }
    switch (*p)
    {
        case 'h':
            ++p;
            d.size = eSize::kShort;
            if (*p == 'h')
            {
                ++p;
                d.size = eSize::kChar;
            }
            break;
        case 'l':
            ++p;
            d.size = eSize::kLong;
            if (*p == 'l')
            {
                ++p;
                d.size = eSize::kLongLong;
            }
            break;
        case 'I':
            // "I64" is the Microsoft prefix for 64 bits. A lone 'I' is not consumed and ends up as
            // an unknown conversion letter.
            if (p[1] == '6' && p[2] == '4')
            {
                p += 3;
                d.size = eSize::kLongLong;
            }
            break;
        case 'j':
            ++p;
            d.size = eSize::kIntMax;
            break;
        case 'z':
            ++p;
            d.size = eSize::kSize;
            break;
        case 't':
            ++p;
            d.size = eSize::kPtrDiff;
            break;
        default:
            break;
    }
    if (*p == '\0')
        return false;
    d.conversion = *p++;
    return true;
}

void _Format(std::string& out, const char* format, Arguments& args)
{
    const char* p = format;
    while (*p)
    {
        const char* percent = std::strchr(p, '%');
        if (!percent)
        {
            out.append(p);
            return;
        }
        out.append(p, percent);
        // Kept so that an unknown directive can be copied out whole.
        const char* directive = percent;
        p = percent + 1;
        Directive d;
        // What has been written so far stays in the output.
        if (!_ParseDirective(p, d, args))
            return;
        switch (d.conversion)
        {
            case 'd':
            case 'i':
                _FormatSigned(out, d, args);
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                _FormatUnsigned(out, d, args);
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                _FormatFloat(out, d, va_arg(args.list, double));
                break;
            case 'c':
            {
                const char c = static_cast<char>(va_arg(args.list, int));
                _Emit(out, d, {}, 0, std::string_view(&c, 1), false);
                break;
            }
            case 's':
                _FormatString(out, d, va_arg(args.list, const char*));
                break;
            case 'p':
            {
                const void* pointer = va_arg(args.list, const void*);
                if (!pointer)
                    _Emit(out, d, {}, 0, "(nil)", false);
                else
                    _FormatInteger(out, d, reinterpret_cast<uintptr_t>(pointer), false);
                break;
            }
            case '%':
                out += '%';
                break;
            default:
                // An unknown conversion appears as it was written and takes no value. "%n" lands
                // here as well, so nothing is stored through an argument.
                out.append(directive, p);
                break;
        }
    }
}

// Formats into a per-thread buffer that keeps its capacity, so that steady formatting does not
// allocate, and the arguments may point into the caller's string while it is written.
const std::string& _FormatToScratch(const char* format, va_list args)
{
    static constexpr size_t kKeptCapacity = 64 * 1024;
    thread_local std::string scratch;
    // One very long result would otherwise keep its memory for the life of the thread.
    if (scratch.capacity() > kKeptCapacity)
        std::string().swap(scratch);
    scratch.clear();
    if (format)
    {
        Arguments copy;
        // Working on a copy leaves the caller's list where it was.
        va_copy(copy.list, args);
        _Format(scratch, format, copy);
        va_end(copy.list);
    }
    return scratch;
}

} // namespace

void PXVFormat(std::string& out, const char* format, va_list args)
{
    // The result is complete before out changes, so an argument may point into out. The returned
    // reference holds only until the next formatting on this thread.
    out.append(_FormatToScratch(format, args));
}

void PXVFormatAssign(std::string& out, const char* format, va_list args)
{
    out.assign(_FormatToScratch(format, args));
}

void PXFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PXVFormat(out, format, args);
    va_end(args);
}

namespace
{

// Text from data with the conversions whose letter is in letters filled by the values in order;
// "%%" gives '%' and every other '%' stays text. Past the last value a conversion is empty, or
// kept as text when keepPast is set.
std::string _FillConversions(const char* text, const char* letters,
                             std::initializer_list<const char*> values, bool keepPast)
{
    std::string out;
    auto next = values.begin();
    for (const char* p = text ? text : ""; *p; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        if (p[1] == '%')
        {
            out += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        // strchr also finds the terminating zero, so the test of *q is what stops this at the end
        // of the text; the test after the loop is there for the same reason.
        while (*q && std::strchr("-+ #0123456789.", *q))
            ++q;
        if (!*q || !std::strchr(letters, *q) || (keepPast && next == values.end()))
        {
            // Only the '%' is copied here; the following turns copy the rest as ordinary text.
            out += *p;
            continue;
        }
        if (next != values.end())
        {
            // A null value inserts nothing but still uses up its conversion.
            if (*next)
                out += *next;
            ++next;
        }
        // Flags, width and precision are skipped without effect, so "%5s" filled with "a" gives
        // "a". The loop's own step then passes the letter.
        p = q;
    }
    return out;
}

} // namespace

std::string PXFillStrings(const char* text, std::initializer_list<const char*> values)
{
    return _FillConversions(text, "s", values, false);
}

std::string PXFillCount(const char* text, Uint32 count)
{
    const std::string number = std::to_string(count);
    // The first number conversion takes the count and later ones stay as text: "%d of %d" with 3
    // gives "3 of %d".
    return _FillConversions(text, "diu", {number.c_str()}, true);
}
