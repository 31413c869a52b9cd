#include "util/PXThai.h"

#include <array>

namespace
{

constexpr Uint32 kThaiFirst = 0x0E00;
constexpr Uint32 kThaiLast = 0x0E7F;

constexpr std::array<Uint8, 128> _BuildClassTable()
{
    std::array<Uint8, 128> table{};
    const auto set = [&table](Uint32 first, Uint32 last, ePXThaiClass cls)
    {
        for (Uint32 c = first; c <= last; ++c)
            table[c - kThaiFirst] = static_cast<Uint8>(cls);
    };
    set(0x0E01, 0x0E23, kPXThaiConsonant);
    set(0x0E24, 0x0E24, kPXThaiFollowingVowel3);
    set(0x0E25, 0x0E25, kPXThaiConsonant);
    set(0x0E26, 0x0E26, kPXThaiFollowingVowel3);
    set(0x0E27, 0x0E2E, kPXThaiConsonant);
    set(0x0E2F, 0x0E2F, kPXThaiNonComposing);
    set(0x0E30, 0x0E30, kPXThaiFollowingVowel1);
    set(0x0E31, 0x0E31, kPXThaiAboveVowel2);
    set(0x0E32, 0x0E33, kPXThaiFollowingVowel1);
    set(0x0E34, 0x0E34, kPXThaiAboveVowel1);
    set(0x0E35, 0x0E35, kPXThaiAboveVowel3);
    set(0x0E36, 0x0E36, kPXThaiAboveVowel2);
    set(0x0E37, 0x0E37, kPXThaiAboveVowel3);
    set(0x0E38, 0x0E38, kPXThaiBelowVowel1);
    set(0x0E39, 0x0E39, kPXThaiBelowVowel2);
    set(0x0E3A, 0x0E3A, kPXThaiBelowDiacritic);
    set(0x0E3F, 0x0E3F, kPXThaiNonComposing);
    set(0x0E40, 0x0E44, kPXThaiLeadingVowel);
    set(0x0E45, 0x0E45, kPXThaiFollowingVowel2);
    set(0x0E46, 0x0E46, kPXThaiNonComposing);
    set(0x0E47, 0x0E47, kPXThaiAboveDiacritic2);
    set(0x0E48, 0x0E4B, kPXThaiTone);
    set(0x0E4C, 0x0E4D, kPXThaiAboveDiacritic1);
    set(0x0E4E, 0x0E4E, kPXThaiAboveDiacritic3);
    set(0x0E4F, 0x0E4F, kPXThaiNonComposing);
    set(0x0E50, 0x0E59, kPXThaiDigit);
    set(0x0E5A, 0x0E5B, kPXThaiNonComposing);
    return table;
}

constexpr std::array<Uint8, 128> kClassTable = _BuildClassTable();

// The input-sequence table: a row per class of the previous character, a column per class of
// the typed one, both in the order control, non-composing, consonant, leading vowel, following
// vowels 1 to 3, below vowels 1 and 2, below diacritic, tone, above diacritics 1 to 3, above
// vowels 1 to 3. 'A' accepts, 'C' accepts as a mark on the previous character, 'S' is refused
// only by strict checking, 'R' is always refused; controls are never looked up.
constexpr const char* kInputCheck[17] = {
    "XAAAAAARRRRRRRRRR", // control
    "XAAASSARRRRRRRRRR", // non-composing
    "XAAAASACCCCCCCCCC", // consonant
    "XSASSSSRRRRRRRRRR", // leading vowel
    "XAAASSARRRRRRRRRR", // following vowel 1
    "XAAAASARRRRRRRRRR", // following vowel 2
    "XAAASASRRRRRRRRRR", // following vowel 3
    "XAAASSARRRCCRRRRR", // below vowel 1
    "XAAASSARRRCRRRRRR", // below vowel 2
    "XAAASSARRRRRRRRRR", // below diacritic
    "XAAAAAARRRRRRRRRR", // tone
    "XAAASSARRRRRRRRRR", // above diacritic 1
    "XAAASSARRRRRRRRRR", // above diacritic 2
    "XAAASSARRRRRRRRRR", // above diacritic 3
    "XAAASSARRRCCRRRRR", // above vowel 1
    "XAAASSARRRCRRRRRR", // above vowel 2
    "XAAASSARRRCRRRRRR", // above vowel 3
};

constexpr Uint32 kRowControl = 0;
constexpr Uint32 kRowNonComposing = 1;

Uint32 _InputCheckIndex(Uint32 cls)
{
    return cls >= kPXThaiDigit ? kRowNonComposing : cls + 1;
}

} // namespace

bool PXIsThaiChar(Uint32 character)
{
    return character >= kThaiFirst && character <= kThaiLast;
}

Uint32 PXThaiCharClass(Uint16 character)
{
    if (!PXIsThaiChar(character))
        return kPXThaiNotThai;
    return kClassTable[character - kThaiFirst];
}

bool PXIsThaiCombiningMark(Uint32 character)
{
    return character == 0x0E31 || (character >= 0x0E34 && character <= 0x0E3A) ||
           (character >= 0x0E47 && character <= 0x0E4E);
}

Uint32 PXThaiClusterLength(const Uint16* text, Uint32 count)
{
    if (count == 0)
        return 0;
    if (!PXIsThaiChar(text[0]))
        return 1;
    Uint32 length = 1;
    for (Uint32 marks = 0; marks < 2 && length < count && PXIsThaiCombiningMark(text[length]);
         ++marks)
        ++length;
    if (length < count && text[length] == kPXThaiSaraAm)
        ++length;
    return length;
}

Sint32 PXThaiInputCheck(Uint16 character, Uint16 previous, Sint32 mode)
{
    const Uint32 typed = PXThaiCharClass(character);
    if (typed == kPXThaiNotThai)
        return 1;
    const Uint32 before = PXThaiCharClass(previous);
    Uint32 row = kRowNonComposing;
    if (before != kPXThaiNotThai)
        row = _InputCheckIndex(before);
    else if (previous < 0x20)
        row = kRowControl;
    const char rule = kInputCheck[row][_InputCheckIndex(typed)];
    if (rule == 'R' || (rule == 'S' && mode != 0))
        return 0;
    return 1;
}
