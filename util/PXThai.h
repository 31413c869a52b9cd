#pragma once

#include "util/PXTypes.h"

// Thai character classes: the input-sequence classes of the Thai script, with the digits apart
// from the other characters that never compose.
enum ePXThaiClass : Uint32
{
    kPXThaiNotThai = 0,
    kPXThaiConsonant = 1,        // U+0E01-U+0E23, U+0E25, U+0E27-U+0E2E
    kPXThaiLeadingVowel = 2,     // U+0E40-U+0E44
    kPXThaiFollowingVowel1 = 3,  // U+0E30, U+0E32, U+0E33
    kPXThaiFollowingVowel2 = 4,  // U+0E45
    kPXThaiFollowingVowel3 = 5,  // U+0E24, U+0E26
    kPXThaiBelowVowel1 = 6,      // U+0E38
    kPXThaiBelowVowel2 = 7,      // U+0E39
    kPXThaiBelowDiacritic = 8,   // U+0E3A
    kPXThaiTone = 9,             // U+0E48-U+0E4B
    kPXThaiAboveDiacritic1 = 10, // U+0E4C, U+0E4D
    kPXThaiAboveDiacritic2 = 11, // U+0E47
    kPXThaiAboveDiacritic3 = 12, // U+0E4E
    kPXThaiAboveVowel1 = 13,     // U+0E34
    kPXThaiAboveVowel2 = 14,     // U+0E31, U+0E36
    kPXThaiAboveVowel3 = 15,     // U+0E35, U+0E37
    kPXThaiDigit = 16,           // U+0E50-U+0E59
    kPXThaiNonComposing = 17,    // U+0E2F, U+0E3F, U+0E46, U+0E4F, U+0E5A, U+0E5B
};

constexpr Uint16 kPXThaiSaraAm = 0x0E33;

// True for the Thai block, U+0E00 to U+0E7F.
bool PXIsThaiChar(Uint32 character);

// The class of a Thai character; 0 outside the Thai block and for its unassigned code points.
Uint32 PXThaiCharClass(Uint16 character);

// The vowels, tone marks and signs that stack on the character before them (U+0E31,
// U+0E34-U+0E3A, U+0E47-U+0E4E).
bool PXIsThaiCombiningMark(Uint32 character);

// Units of the cluster at text: a Thai character with up to two following combining marks and a
// following SARA AM, so 1 to 4; any other character is 1 unit. 0 for an empty text.
Uint32 PXThaiClusterLength(const Uint16* text, Uint32 count);

// Whether character may be typed after previous (non-zero) or not (0). Characters outside the
// Thai classes are always allowed. Mode 0 refuses only what can never compose; any other mode
// also refuses the sequences that are merely unusual.
Sint32 PXThaiInputCheck(Uint16 character, Uint16 previous, Sint32 mode);
