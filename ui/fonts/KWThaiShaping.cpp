#include "ui/fonts/KWThaiShaping.h"

#include "util/PXThai.h"

#include <algorithm>

namespace
{

constexpr Uint16 kThaiNikhahit = 0x0E4D;
constexpr Uint16 kThaiSaraAa = 0x0E32;
constexpr Uint32 kThaiClassToneMark = 9;

bool ThaiIsTallConsonant(Uint16 character)
{
    return character == 0x0E1B || character == 0x0E1D || character == 0x0E1F || character == 0x0E2C;
}

} // namespace

Uint32 ThaiMarkKind(Uint16 c)
{
    if (c == 0x0E0D || c == 0x0E31 || c == 0x0E33 || (c >= 0x0E34 && c <= 0x0E37) || c == 0x0E47 ||
        c == kThaiNikhahit)
        return 1;
    if (c >= 0x0E48 && c <= 0x0E4C)
        return 3;
    return 0;
}

Uint16 ThaiPresentationForm(Uint16 c, Uint32 shift)
{
    if (shift == 1)
    {
        switch (c)
        {
            case 0x0E0D:
                return 0xF70F;
            case 0x0E31:
                return 0xF710;
            case 0x0E47:
                return 0xF712;
            case kThaiNikhahit:
                return 0xF711;
            default:
                break;
        }
        if (c >= 0x0E34 && c <= 0x0E37)
            return Uint16(0xF701 + (c - 0x0E34));
    }
    if (c >= 0x0E48 && c <= 0x0E4C && shift >= 1 && shift <= 3)
    {
        const Uint16 first[] = {0, 0xF713, 0xF70A, 0xF705};
        return Uint16(first[shift] + (c - 0x0E48));
    }
    return c;
}

Uint32 ThaiShape(Uint16*& text, Uint32 n, std::vector<Uint16>& decomposed,
                 std::vector<Uint32>* positions)
{
    if (std::find(text, text + n, kPXThaiSaraAm) != text + n)
    {
        decomposed.clear();
        decomposed.reserve(2 * std::size_t(n));
        for (Uint32 i = 0; i < n; ++i)
        {
            if (text[i] != kPXThaiSaraAm)
            {
                decomposed.push_back(text[i]);
                if (positions)
                    positions->push_back(i);
                continue;
            }
            // After a tone mark the NIKHAHIT goes under it, before the mark.
            const bool beforeMark =
                i > 0 && !decomposed.empty() && PXThaiCharClass(text[i - 1]) == kThaiClassToneMark;
            const std::size_t at = beforeMark ? decomposed.size() - 1 : decomposed.size();
            decomposed.insert(decomposed.begin() + std::ptrdiff_t(at), kThaiNikhahit);
            if (positions)
                positions->insert(positions->begin() + std::ptrdiff_t(at), i);
            decomposed.push_back(kThaiSaraAa);
            if (positions)
                positions->push_back(i);
        }
        if (positions)
            positions->push_back(n);
        text = decomposed.data();
        n = Uint32(decomposed.size());
    }

    Uint16 previous = 0;
    Uint32 shift = 0;
    for (Uint32 i = 0; i < n; ++i)
    {
        const Uint16 c = text[i];
        const Uint32 kind = PXThaiCharClass(c);
        const Uint32 next = i + 1 < n ? PXThaiCharClass(text[i + 1]) : 0;
        const Uint32 previousKind = i > 0 ? PXThaiCharClass(previous) : 0;
        const bool tall = i > 0 && ThaiIsTallConsonant(previous);
        Uint32 passed = 0;
        if (c == 0x0E0D && (next == 6 || next == 7 || next == 8))
            text[i] = ThaiPresentationForm(c, 1);
        else if (kind == 6 || kind == 7)
            passed = tall ? 1 : 0;
        else if (kind == 9 || kind == 10 || kind == 11 || kind == 13 || kind == 14 || kind == 15)
        {
            passed = (shift == 1 || tall) ? 1 : 0;
            if ((kind == kThaiClassToneMark || c == 0x0E4C) && previousKind < 10)
                passed += 2;
            if (passed)
                text[i] = ThaiPresentationForm(c, passed);
        }
        previous = c;
        shift = passed;
    }
    return n;
}
