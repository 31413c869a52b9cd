/*
 * Finds how many UTF-16 units of a text must stay together before a line may break. The text is
 * cut into pieces, each piece gets a break class from its first character, and an ordered list of
 * rules judges each pair of neighbours, with the class before the pair as extra context. The scan
 * stops at the first pair that allows a break. No state is kept between calls, so the start of the
 * passed text counts as the start of all text.
 */
#include "util/PXLineBreak.h"

#include "util/PXThai.h"

#include <algorithm>
#include <iterator>

namespace
{

enum class eBreakClass
{
    kNone, // before the start of the text
    kOther,
    kDigit,
    kLineEnd,
    kSpace,
    kBreakAfter, // hyphens and dashes, tab
    kOpen,       // no break after
    kClose,      // no break before
    kGlue,       // no break on either side
    kCombining,  // belongs to the character before it
    kIdeographic,
    kThai,
};

// Both ends are inclusive. Each table of ranges must be sorted and free of overlaps, since
// _InRanges does a binary search on it.
struct cRange
{
    Uint32 first;
    Uint32 last;
};

// Closing and trailing punctuation, Western and CJK, with the small kana and iteration marks
// that Japanese never starts a line with.
constexpr cRange kCloseRanges[] = {
    {0x0021, 0x0021}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E}, {0x003A, 0x003B},
    {0x003F, 0x003F}, {0x005D, 0x005D}, {0x007D, 0x007D}, {0x00BB, 0x00BB}, {0x2019, 0x2019},
    {0x201D, 0x201D}, {0x2026, 0x2026}, {0x203C, 0x203C}, {0x2047, 0x2049}, {0x3001, 0x3002},
    {0x3005, 0x3005}, {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F},
    {0x3011, 0x3011}, {0x3015, 0x3015}, {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B},
    {0x301E, 0x301F}, {0x3041, 0x3041}, {0x3043, 0x3043}, {0x3045, 0x3045}, {0x3047, 0x3047},
    {0x3049, 0x3049}, {0x3063, 0x3063}, {0x3083, 0x3083}, {0x3085, 0x3085}, {0x3087, 0x3087},
    {0x308E, 0x308E}, {0x3095, 0x3096}, {0x309B, 0x309E}, {0x30A1, 0x30A1}, {0x30A3, 0x30A3},
    {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9}, {0x30C3, 0x30C3}, {0x30E3, 0x30E3},
    {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6}, {0x30FB, 0x30FE},
    {0x31F0, 0x31FF}, {0xFE50, 0xFE57}, {0xFF01, 0xFF01}, {0xFF09, 0xFF09}, {0xFF0C, 0xFF0C},
    {0xFF0E, 0xFF0E}, {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF1F}, {0xFF3D, 0xFF3D}, {0xFF5D, 0xFF5D},
    {0xFF60, 0xFF61}, {0xFF63, 0xFF65}, {0xFF67, 0xFF70}, {0xFF9E, 0xFF9F},
};

// Curly quotes are split by direction between this table and kCloseRanges. The straight quotes
// 0x22 and 0x27 are in neither, so they class as kOther.
constexpr cRange kOpenRanges[] = {
    {0x0028, 0x0028}, {0x005B, 0x005B}, {0x007B, 0x007B}, {0x00A1, 0x00A1}, {0x00AB, 0x00AB},
    {0x00BF, 0x00BF}, {0x2018, 0x2018}, {0x201C, 0x201C}, {0x3008, 0x3008}, {0x300A, 0x300A},
    {0x300C, 0x300C}, {0x300E, 0x300E}, {0x3010, 0x3010}, {0x3014, 0x3014}, {0x3016, 0x3016},
    {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D}, {0xFF08, 0xFF08}, {0xFF3B, 0xFF3B},
    {0xFF5B, 0xFF5B}, {0xFF5F, 0xFF5F}, {0xFF62, 0xFF62},
};

// Overlaps the closing, opening and combining tables on purpose: _Classify asks those first, while
// _IsWide asks only this one. The wide space 0x3000 falls here too, so it counts as an ideograph
// and not as kSpace.
constexpr cRange kIdeographicRanges[] = {
    {0x2E80, 0x2FFF}, {0x3000, 0x303F}, {0x3040, 0x30FF}, {0x3100, 0x31FF}, {0x3200, 0x33FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFF66, 0xFF9D}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFF},
};

constexpr cRange kCombiningRanges[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
    {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

template <size_t N>
bool _InRanges(const cRange (&ranges)[N], Uint32 code)
{
    // Finds the first range that ends at or after code; code is inside only if that range has also
    // begun. For 0x3042 in kCloseRanges this is 0x3043 to 0x3043, which starts too late, so the
    // answer is no.
    const cRange* found = std::lower_bound(std::begin(ranges), std::end(ranges), code,
                                           [](const cRange& r, Uint32 c) { return r.last < c; });
    return found != std::end(ranges) && found->first <= code;
}

// The first match wins, so the order matters: 0x3002 is in both the closing and the ideographic
// ranges and must come out as kClose, or a line could start with it.
eBreakClass _Classify(Uint32 code)
{
    switch (code)
    {
        case 0x000A:
        case 0x000D:
            return eBreakClass::kLineEnd;
        case 0x0009:
        case 0x002D:
        case 0x00AD:
        case 0x2010:
        case 0x2012:
        case 0x2013:
        case 0x2014:
            return eBreakClass::kBreakAfter;
        case 0x00A0:
        case 0x2011:
        case 0x202F:
        case 0x2060:
        case 0xFEFF:
            return eBreakClass::kGlue;
        default:
            break;
    }
    // The zero width space 0x200B counts as a space, so it allows a break after it without showing
    // a gap.
    if (code == 0x0020 || (code >= 0x2002 && code <= 0x200B))
        return eBreakClass::kSpace;
    if (code >= '0' && code <= '9')
        return eBreakClass::kDigit;
    if (PXIsThaiChar(code))
        return eBreakClass::kThai;
    if (_InRanges(kCombiningRanges, code))
        return eBreakClass::kCombining;
    if (_InRanges(kCloseRanges, code))
        return eBreakClass::kClose;
    if (_InRanges(kOpenRanges, code))
        return eBreakClass::kOpen;
    if (_InRanges(kIdeographicRanges, code))
        return eBreakClass::kIdeographic;
    return eBreakClass::kOther;
}

// East Asian text breaks between any two of its characters, punctuation included.
bool _IsWide(Uint32 code)
{
    // Looks at the ranges and not at the class, because 0x3002 classes as kClose and would
    // otherwise forbid the break that may follow it.
    return _InRanges(kIdeographicRanges, code);
}

// One unbreakable piece: a character with its combining marks, a surrogate pair or a Thai
// cluster.
struct cPiece
{
    // Length in UTF-16 units, not in characters.
    Uint32 units = 0;
    Uint32 first = 0; // code points of the first and last character
    Uint32 last = 0;
    eBreakClass cls = eBreakClass::kNone;
};

// Needs at to be below count. A surrogate without its partner stays a piece of one unit.
cPiece _PieceAt(const Uint16* text, Uint32 at, Uint32 count)
{
    cPiece piece;
    Uint32 code = text[at];
    piece.units = 1;
    if (code >= 0xD800 && code <= 0xDBFF && at + 1 < count && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF)
    {
        // 0xD840 0xDC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000, which is in the ideographic
        // ranges.
        code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00u);
        piece.units = 2;
    }
    else if (PXIsThaiChar(code))
        piece.units = PXThaiClusterLength(text + at, count - at);
    piece.first = code;
    piece.last = text[at + piece.units - 1];
    // For a surrogate pair the last unit is only the low half, so the whole code point replaces
    // it. A Thai cluster of two units keeps its real last character.
    if (piece.units == 2 && code >= 0x10000)
        piece.last = code;
    piece.cls = _Classify(code);
    return piece;
}

// Thai has no spaces between words; without a dictionary a line may still break between
// syllables, which start at a leading vowel and may end with a following vowel or MAI YAMOK.
bool _ThaiBreakBetween(const cPiece& a, const cPiece& b)
{
    const Uint32 before = PXThaiCharClass(static_cast<Uint16>(a.last));
    const Uint32 after = PXThaiCharClass(static_cast<Uint16>(b.first));
    // A leading vowel opens a new syllable, so the break goes before it, but a run of leading
    // vowels is not split.
    if (after == kPXThaiLeadingVowel)
        return before != kPXThaiLeadingVowel;
    const bool afterContinues = after == kPXThaiFollowingVowel1 ||
                                after == kPXThaiFollowingVowel2 || PXIsThaiCombiningMark(b.first) ||
                                b.first == 0x0E46 || b.first == 0x0E2F;
    if (afterContinues)
        return false;
    // Without a vowel or repeat mark at the end of a, nothing shows that the syllable is over, so
    // plain consonants in a row stay together.
    return before == kPXThaiFollowingVowel1 || before == kPXThaiFollowingVowel2 || a.last == 0x0E46;
}

// The rules are ordered and the first that applies decides; moving one changes the result for
// pairs that match several.
bool _BreakBetween(eBreakClass beforeA, const cPiece& a, const cPiece& b)
{
    // A line end thus always starts the next stretch, where PXNextBreakLength takes it alone or as
    // a CR LF pair.
    if (b.cls == eBreakClass::kLineEnd)
        return true;
    // Spaces stay with the text before them, so "ab  cd" breaks at 4, after both spaces.
    if (b.cls == eBreakClass::kSpace || b.cls == eBreakClass::kGlue || a.cls == eBreakClass::kGlue)
        return false;
    // Closing punctuation stays with its word even across a space, as in "what ?".
    if (a.cls == eBreakClass::kSpace)
        return b.cls != eBreakClass::kClose;
    if (a.cls == eBreakClass::kOpen || b.cls == eBreakClass::kClose ||
        b.cls == eBreakClass::kBreakAfter)
        return false;
    if (a.cls == eBreakClass::kBreakAfter)
    {
        // "-5" and a hyphen that starts a word stay with what follows
        const bool leading = beforeA == eBreakClass::kNone || beforeA == eBreakClass::kSpace ||
                             beforeA == eBreakClass::kOpen;
        // "well-known" may break after the hyphen, but "10-20" stays whole because a digit
        // follows.
        return !leading && b.cls != eBreakClass::kDigit;
    }
    // Comes after the punctuation rules, so an opening bracket still holds the ideograph that
    // follows it.
    if (_IsWide(a.last) || _IsWide(b.first))
        return true;
    if (a.cls == eBreakClass::kThai && b.cls == eBreakClass::kThai)
        return _ThaiBreakBetween(a, b);
    return false;
}

} // namespace

// Returns 0 only for an empty text, otherwise 1 to count, so a caller that advances by the result
// always finishes. "re-do it" gives 3, then 3 for "do ", then 2 for "it".
Uint32 PXNextBreakLength(const Uint16* text, Uint32 count)
{
    if (count == 0)
        return 0;
    if (text[0] == 0x000D && count > 1 && text[1] == 0x000A)
        return 2;
    cPiece a = _PieceAt(text, 0, count);
    if (a.cls == eBreakClass::kLineEnd)
        return 1;
    eBreakClass beforeA = eBreakClass::kNone;
    Uint32 at = a.units;
    while (at < count)
    {
        const cPiece b = _PieceAt(text, at, count);
        // Marks lengthen the piece without changing its class or last character, so the next pair
        // is judged by the base character.
        if (b.cls == eBreakClass::kCombining)
        {
            a.units += b.units;
            at += b.units;
            continue;
        }
        if (_BreakBetween(beforeA, a, b))
            return at;
        // Only the hyphen rule reads this; it tells a hyphen inside a word from a leading one.
        beforeA = a.cls;
        a = b;
        at += b.units;
    }
    // No pair allowed a break, so the whole text is one stretch.
    return count;
}
