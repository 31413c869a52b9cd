/*
 * Opens a Type 1 font by decrypting its private part in place and searching the resulting text for
 * the keys it needs, without a PostScript interpreter. ReadType1Font sets the order: decrypt, read
 * encoding and charstrings, then subroutines, lenIV and at last the metric values, some of which
 * are measured on built glyphs and so need everything before them. Charstrings, subroutines and
 * glyph names are pointers into the text, which must therefore outlive the font. Each glyph gets a
 * code; a sorted index leads from code to glyph, and a hash with an extra list leads from name to
 * code.
 */
#include "ui/fonts/scaler/Type1Font.h"

#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/Type1Charstrings.h"
#include "ui/fonts/scaler/Type1GlyphNames.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{

// Starting values of the two encryption layers, fixed by the Type 1 format: this one for the whole
// private part, the next for each charstring.
constexpr Uint16 kType1EexecKey = 55665;
constexpr Uint16 kType1CharStringKey = 4330;
// Longer glyph names are cut here, both in the encoding and in the charstrings, so that the two
// still match.
constexpr Sint32 kType1MaxNameLength = 63;
constexpr Sint32 kType1MaxFullName = 80;
// A hash slot with this key is stepped over without a comparison, and the probe goes on.
constexpr Uint16 kType1NeverMatches = 0xFFFE;
// Serves as the fallback for ascent, and negated for descent, to tell a missing key from any
// ordinary value.
constexpr Sint32 kType1AbsentMetric = 32767;

// Selects where a glyph name gets its code: from one of two columns of the built-in name table, or
// from the font's own "dup" entries.
enum class Type1Encoding
{
    Standard,
    Iso,
    Own
};

bool _Type1Digit(Uint8 c)
{
    return c >= '0' && c <= '9';
}

bool _Type1Hex(Uint8 c)
{
    return _Type1Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that _Type1Hex accepts. Setting bit 0x20 turns capitals into small letters:
// 'B' becomes 'b', which gives 11.
Uint8 _Type1HexValue(Uint8 c)
{
    return _Type1Digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool _Type1LineEnd(Uint8 c)
{
    return c == '\r' || c == '\n';
}

// The next key depends on the cipher byte, not on the plain one. Bytes must pass through here in
// order and without gaps, or everything behind a skipped byte comes out wrong.
Uint8 _Type1Decrypt(Uint8 cipher, Uint16* key)
{
    const Uint8 plain = Uint8(cipher ^ (*key >> 8));
    *key = Uint16((cipher + *key) * 52845u + 22719u);
    return plain;
}

// The window of the last four plain characters holds " RD " or " -| ".
bool _Type1Token(Uint32 window)
{
    return window == 0x20524420 || window == 0x202D7C20;
}

// The decimal number that ends before position end, spaces skipped backwards; -1 for none.
Sint64 _Type1NumberBefore(const Uint8* text, Sint64 end)
{
    // Reads from the last digit to the first with a growing unit: "123 " gives 3, then 23, then
    // 123. Nine digits at most keep the result within 32 bits.
    Sint64 at = end - 1;
    while (at >= 0 && text[at] == ' ')
        --at;
    Sint64 value = 0, unit = 1;
    int digits = 0;
    for (; at >= 0 && _Type1Digit(text[at]) && digits < 9; --at, ++digits)
    {
        value += (text[at] - '0') * unit;
        unit *= 10;
    }
    return digits ? value : -1;
}

// Decrypts the eexec part from start in place; the input bytes it consumed. Each charstring
// and subroutine is decrypted a second time as the plain text announces it.
Uint32 _Type1DecryptPart(Uint8* text, Uint32 length, Uint32 start)
{
    // The private part may be binary or written as hex digits; four hex digits at its start mean
    // the latter.
    const bool hex = Uint64(start) + 4 <= length && _Type1Hex(text[start]) &&
                     _Type1Hex(text[start + 1]) && _Type1Hex(text[start + 2]) &&
                     _Type1Hex(text[start + 3]);
    Uint16 key = kType1EexecKey, charKey = 0;
    // Writing in place works because every step consumes at least one byte and writes one, so out
    // never overtakes in.
    Uint32 in = start, out = start, window = 0;
    Sint64 charBytes = 0;
    while (in < length)
    {
        Uint8 cipher = 0;
        if (hex)
        {
            while (in < length && (text[in] == ' ' || text[in] == '\t' || _Type1LineEnd(text[in])))
                ++in;
            // In the hex form, the first thing that is not a pair of digits ends the part.
            if (in + 1 >= length || !_Type1Hex(text[in]) || !_Type1Hex(text[in + 1]))
                break;
            cipher = Uint8(_Type1HexValue(text[in]) << 4 | _Type1HexValue(text[in + 1]));
            in += 2;
        }
        else
            cipher = text[in++];
        // The outer layer runs over every byte, charstring bodies included; otherwise its key
        // would fall out of step.
        Uint8 plain = _Type1Decrypt(cipher, &key);
        if (charBytes > 0)
        {
            // The lenIV bytes at the front of a body are decrypted and kept in the text, so
            // whoever runs the body has to skip them.
            plain = _Type1Decrypt(plain, &charKey);
            text[out++] = plain;
            // Forgets what came before the body, so that a token is recognised only from
            // characters that follow it.
            if (--charBytes == 0)
                window = 0;
            continue;
        }
        text[out++] = plain;
        window = window << 8 | plain;
        if (_Type1Token(window))
        {
            // The token's four characters are already written, so the byte count ends at out - 4.
            // Without a number the count is 0 and the text simply goes on.
            charBytes = std::max<Sint64>(_Type1NumberBefore(text, Sint64(out) - 4), 0);
            // The inner key starts afresh for each body.
            charKey = kType1CharStringKey;
        }
    }
    return in - start;
}

// Position just behind the first occurrence of the key at or after from, or -1. The search is
// plain text matching up to searchEnd, so keys carry their slash and often a trailing space to
// avoid hitting longer names.
Sint64 _Type1Find(const Type1Font* font, std::string_view key, Uint32 from = 0)
{
    const std::string_view text(reinterpret_cast<const char*>(font->text), font->searchEnd);
    const size_t at = from <= font->searchEnd ? text.find(key, from) : std::string_view::npos;
    return at == std::string_view::npos ? -1 : Sint64(at + key.size());
}

// The integer at position at or after it (16-bit accumulation); *next is where it ends.
Sint16 _Type1IntegerAt(const Type1Font* font, Uint32 at, Uint32* next = nullptr)
{
    const Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    // Skips whatever precedes the number, so "/StdHW [50]" reads as 50. When no number follows up
    // to the end of the text, the result is 0.
    while (at < end && !_Type1Digit(t[at]) && t[at] != '-')
        ++at;
    const bool negative = at < end && t[at] == '-';
    at += negative;
    // Wraps at 16 bits: 70000 becomes 4464.
    Uint16 value = 0;
    for (; at < end && _Type1Digit(t[at]); ++at)
        value = Uint16(value * 10 + (t[at] - '0'));
    if (next)
        *next = at;
    // Negating in 16 bits keeps the sign right: for -12 the value 65524 is read back as -12.
    return Sint16(negative ? Uint16(0 - value) : value);
}

// The fallback applies only when the key is missing. A key that is present takes the next number
// in the text, wherever it stands.
Sint32 _Type1Integer(const Type1Font* font, std::string_view key, Sint32 fallback)
{
    const Sint64 at = _Type1Find(font, key);
    return at < 0 ? fallback : _Type1IntegerAt(font, Uint32(at));
}

// A 16.16 number at or after at; the fraction alone is scaled by 10^power.
Sint32 _Type1FixedAt(const Type1Font* font, Uint32 at, Sint32 power, Uint32* next = nullptr)
{
    const Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    while (at < end && !_Type1Digit(t[at]) && t[at] != '-' && t[at] != '.')
        ++at;
    const bool negative = at < end && t[at] == '-';
    at += negative;
    Uint16 whole = 0;
    for (; at < end && _Type1Digit(t[at]); ++at)
        whole = Uint16(whole * 10 + (t[at] - '0'));
    Uint32 value = Uint32(whole) << 16;
    if (at < end && t[at] == '.')
    {
        ++at;
        Sint64 fraction = 0, divisor = 1;
        for (int digits = 0; at < end && _Type1Digit(t[at]); ++at, ++digits)
        {
            // Eight digits are more than a 16.16 fraction can show; the others are skipped but
            // still consumed.
            if (digits < 8)
            {
                fraction = fraction * 10 + (t[at] - '0');
                divisor *= 10;
            }
        }
        Sint32 exponent = 0;
        if (at < end && (t[at] == 'E' || t[at] == 'e'))
        {
            exponent = _Type1IntegerAt(font, at + 1, &at);
        }
        // A positive power multiplies the fraction, a negative one the divisor: 0.5E-1 starts as
        // 5/10 and becomes 5/100. Growth stops past 2^40, so a large exponent cannot overflow 64
        // bits.
        for (Sint32 p = exponent + power; p != 0; p += p > 0 ? -1 : 1)
        {
            Sint64& scaled = p > 0 ? fraction : divisor;
            if (scaled < (Sint64(1) << 40))
                scaled *= 10;
        }
        // FixedDiv takes 32-bit values. Dividing both by ten keeps their ratio apart from
        // rounding.
        while (fraction > 0x7FFFFFFF || divisor > 0x7FFFFFFF)
        {
            fraction /= 10;
            divisor /= 10;
        }
        // The divisor can reach 0 when the fraction was far larger; the fraction is then left out.
        if (divisor > 0)
            value += Uint32(FixedDiv(Sint32(fraction), Sint32(divisor)));
    }
    if (next)
        *next = at;
    // The sign belongs to the whole number, fraction included.
    return Sint32(negative ? 0 - value : value);
}

Sint32 _Type1Fixed(const Type1Font* font, std::string_view key, Sint32 fallback)
{
    const Sint64 at = _Type1Find(font, key);
    return at < 0 ? fallback : _Type1FixedAt(font, Uint32(at), 0);
}

// The numbers of an array behind the key: from the first "[" within opening characters, up to
// "]" or 512 characters.
template <class Read>
Sint32 _Type1Array(const Type1Font* font, std::string_view key, Sint32* values, Sint32 maximum,
                   Uint32 opening, Read&& read)
{
    const Sint64 found = _Type1Find(font, key);
    if (found < 0)
        return 0;
    const Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    Uint32 at = Uint32(found);
    // The bracket has to come soon after the key, or the array of some later key would be taken
    // for this one.
    const Uint32 openingEnd = std::min<Uint64>(Uint64(at) + opening, end);
    while (at < openingEnd && t[at] != '[')
        ++at;
    if (at >= openingEnd)
        return 0;
    const Uint32 close = Uint32(std::min<Uint64>(Uint64(at) + 512, end));
    Sint32 count = 0;
    // Numbers beyond maximum are ignored, so values is never written past its end.
    for (++at; at < close && t[at] != ']' && count < maximum;)
    {
        const Uint8 c = t[at];
        if (!_Type1Digit(c) && c != '-' && c != '.')
        {
            ++at;
            continue;
        }
        values[count++] = read(at, &at);
        // Drops the rest of the item. In an integer array "12.5" gives 12, and without this step
        // the remaining ".5" would be read as another number, 5.
        while (at < close && t[at] != ']' && t[at] > ' ')
            ++at;
    }
    return count;
}

Sint32 _Type1IntegerArray(const Type1Font* font, std::string_view key, Sint32* values,
                          Sint32 maximum)
{
    return _Type1Array(font, key, values, maximum, 32,
                       [font](Uint32 at, Uint32* next) { return _Type1IntegerAt(font, at, next); });
}

Sint32 _Type1FixedArray(const Type1Font* font, std::string_view key, Sint32* values, Sint32 maximum,
                        Uint32 opening, Sint32 power)
{
    return _Type1Array(font, key, values, maximum, opening,
                       [font, power](Uint32 at, Uint32* next)
                       { return _Type1FixedAt(font, at, power, next); });
}

// Looks only at the first letter behind the spaces: 't' is true, anything else false. The fallback
// is for a missing key.
Sint32 _Type1Boolean(const Type1Font* font, std::string_view key, Sint32 fallback)
{
    Sint64 at = _Type1Find(font, key);
    if (at < 0)
        return fallback;
    while (Uint32(at) < font->searchEnd && font->text[at] == ' ')
        ++at;
    return Uint32(at) < font->searchEnd && font->text[at] == 't';
}

// The built-in table's entry of the name, or -1.
Sint32 _Type1TableEntry(std::string_view name)
{
    for (Sint32 i = 0; i < kType1GlyphNameCount; ++i)
    {
        if (name == kType1GlyphNames[i].name)
            return i;
    }
    return -1;
}

// The hash stores no names, only a key per slot. With a built-in encoding the key is an index into
// the built-in name table.
int _Type1CompareTable(const Type1Font*, Uint16 key, const char* name, Sint32 length)
{
    return key < kType1GlyphNameCount &&
           std::string_view(kType1GlyphNames[key].name) == std::string_view(name, size_t(length));
}

// With an own encoding the key is an index into dupEntries. Those names lie in the font text
// without a terminating zero, hence the separate length.
int _Type1CompareDup(const Type1Font* font, Uint16 key, const char* name, Sint32 length)
{
    if (key >= font->dupCount)
        return 0;
    const Type1DupEntry& entry = font->dupEntries[key];
    return entry.length == length && std::memcmp(entry.name, name, size_t(length)) == 0;
}

GlyphNameHash* _Type1NewHash(ScalerMemory* memory, Sint32 expected, const Type1Font* font,
                             GlyphNameCompare compare)
{
    auto* hash = ScalerNew<GlyphNameHash>(memory);
    hash->memory = memory;
    hash->expected = expected;
    // Gives an odd number of about five thirds of the expected names, so some slots always stay
    // empty and a probe can end. For 100 names it is 171, which is divisible by 3, so the loop
    // below moves on to 173.
    Sint32 slots = (((2 * expected + 3) / 3 + 2 + expected) >> 1) * 2 + 3;
    // Avoids small factors so that names spread out better. 11 and 13 themselves are allowed: for
    // no names at all the start is 5, and the loop ends at 11.
    while (slots % 2 == 0 || slots % 3 == 0 || slots % 5 == 0 || slots % 7 == 0 ||
           (slots > 11 && slots % 11 == 0) || (slots > 13 && slots % 13 == 0))
        slots += 2;
    hash->slotCount = slots;
    hash->slots = ScalerNewArray<GlyphNameSlot>(memory, Uint32(slots));
    // All bits set in both fields marks a free slot.
    std::fill(hash->slots, hash->slots + slots, GlyphNameSlot{0xFFFF, 0xFFFF});
    hash->compare = compare;
    hash->compareContext = font;
    return hash;
}

bool _Type1EmptySlot(const GlyphNameSlot& slot)
{
    return slot.key == 0xFFFF && slot.code == 0xFFFF;
}

// The slot whose key names the name, or null; lastSlot is the empty slot the probe ended on.
GlyphNameSlot* _Type1HashFind(GlyphNameHash* hash, const char* name, Sint32 length)
{
    // Treats the name as one long base-256 number and takes the remainder by the slot count, then
    // tries slot after slot, wrapping at the end.
    Uint32 h = 0;
    for (Sint32 i = 0; i < length; ++i)
        h = (h * 256 + Uint8(name[i])) % Uint32(hash->slotCount);
    for (Sint32 probe = 0; probe < hash->slotCount; ++probe)
    {
        GlyphNameSlot& slot = hash->slots[h];
        // Names are never removed from the hash, so the first free slot proves that the name is
        // absent. It is also where _Type1HashInsert will put it.
        if (_Type1EmptySlot(slot))
        {
            hash->lastSlot = Sint32(h);
            return nullptr;
        }
        if (slot.key != kType1NeverMatches &&
            hash->compare(hash->compareContext, slot.key, name, length))
            return &slot;
        h = (h + 1) % Uint32(hash->slotCount);
    }
    // No free slot was met, and an insertion that follows is dropped.
    hash->lastSlot = -1;
    return nullptr;
}

// Relies on the lookup having just set lastSlot, so no other lookup may come between the two. A
// name that is already present only gets the new code.
void _Type1HashInsert(GlyphNameHash* hash, const char* name, Sint32 length, Uint16 key, Uint16 code)
{
    if (GlyphNameSlot* slot = _Type1HashFind(hash, name, length))
    {
        slot->code = code;
        return;
    }
    if (hash->lastSlot < 0)
        return;
    hash->slots[hash->lastSlot] = {key, code};
    ++hash->entryCount;
}

// Keeps the names that got a made-up code. The list is allocated on first use with room for every
// glyph, and the name is not copied: it points into the font text.
void _Type1AddExtra(GlyphNameHash* hash, const char* name, Uint16 code, Uint16 glyph)
{
    if (!hash->extra)
        hash->extra = ScalerNewArray<GlyphNameExtra>(hash->memory, Uint32(hash->expected));
    if (hash->extraCount < hash->expected)
        hash->extra[hash->extraCount++] = {name, code, glyph};
}

// The first count "dup code /name" entries behind the encoding.
void _Type1ReadDupEntries(Type1Font* font, Sint32 count)
{
    if (count <= 0)
        return;
    font->dupEntries = ScalerNewArray<Type1DupEntry>(font->memory, Uint32(count));
    const Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    // Starts at the encoding, so "dup" entries earlier in the text are not picked up.
    Uint32 from = Uint32(font->encodingText - font->text);
    while (font->dupCount < count)
    {
        const Sint64 found = _Type1Find(font, "dup ", from);
        if (found < 0)
            break;
        Uint32 at = Uint32(found);
        Type1DupEntry& entry = font->dupEntries[font->dupCount++];
        // For "dup 65 /A put" the entry becomes code 65 with the one-character name "A". An entry
        // without a name still takes up an index, with a null name.
        entry = {nullptr, 0, Uint16(_Type1IntegerAt(font, at, &at))};
        while (at < end && t[at] == ' ')
            ++at;
        if (at < end && t[at] == '/')
        {
            const Uint32 name = ++at;
            while (at < end && t[at] > ' ' && at - name < Uint32(kType1MaxNameLength))
                ++at;
            entry.name = t + name;
            entry.length = Uint16(at - name);
        }
        from = at;
    }
}

// What _Type1NameGlyph needs to know while the charstrings are read. The map's keys are views into
// the font text, not copies.
struct sType1Names
{
    Type1Encoding encoding;
    // The first "dup" entry of each name of an own encoding.
    std::unordered_map<std::string_view, Uint16> firstDup;
};

// The glyph's code from its name, its standard code, and its place in the hash or the extra
// table.
void _Type1NameGlyph(Type1Font* font, const sType1Names& names, Sint32 glyph, const char* name)
{
    GlyphNameHash* hash = font->nameHash;
    const Sint32 length = Sint32(std::strlen(name));
    const Sint32 entry = _Type1TableEntry(name);
    // Looked up whatever the encoding, since accented characters name their parts by standard
    // code.
    const Uint16 standard = entry < 0 ? kType1NoCode : kType1GlyphNames[entry].standardCode;
    Uint16 code = kType1NoCode;
    Sint32 key = entry;
    switch (names.encoding)
    {
        case Type1Encoding::Standard:
            code = standard;
            break;
        case Type1Encoding::Iso:
            code = entry < 0 ? kType1NoCode : kType1GlyphNames[entry].isoCode;
            break;
        case Type1Encoding::Own:
        {
            const auto dup = names.firstDup.find(std::string_view(name, size_t(length)));
            // A name that the encoding does not mention has no key and falls through to a made-up
            // code.
            key = dup == names.firstDup.end() ? -1 : dup->second;
            code = key < 0 ? kType1NoCode : font->dupEntries[key].code;
            break;
        }
    }
    // Without a usable code the glyph gets the next free one, so it can still be reached by code.
    // In a font with standard encoding the first such glyph gets 256, the next 257.
    if (code == kType1NoCode || code == kType1MathCode || key < 0)
    {
        code = Uint16(hash->nextFreeCode++);
        _Type1AddExtra(hash, name, code, Uint16(glyph));
    }
    else
        _Type1HashInsert(hash, name, length, Uint16(key), code);
    font->glyphCodes[glyph] = code;
    // An own encoding may assign any codes, so the standard code is kept apart from it for
    // _CsStandardGlyph.
    font->standardCodes[glyph] = names.encoding == Type1Encoding::Own ? standard : code;
}

// Exchanges two glyphs in the arrays indexed by glyph and in the extra list. The hash needs no
// change because it maps names to codes, not glyphs. This must happen before codeIndex is built,
// as that is not updated here.
void _Type1SwapGlyphs(Type1Font* font, Sint32 a, Sint32 b)
{
    std::swap(font->charStrings[a], font->charStrings[b]);
    std::swap(font->glyphCodes[a], font->glyphCodes[b]);
    std::swap(font->standardCodes[a], font->standardCodes[b]);
    GlyphNameHash* hash = font->nameHash;
    for (Sint32 i = 0; i < hash->extraCount; ++i)
    {
        Uint16& glyph = hash->extra[i].glyph;
        if (glyph == Uint16(a) || glyph == Uint16(b))
            glyph = Uint16(glyph == Uint16(a) ? b : a);
    }
}

// Charstring headers end in " RD " or " -| ".
bool _Type1HeaderToken(const Uint8* t, Uint32 at)
{
    return t[at] == ' ' && t[at + 3] == ' ' &&
           ((t[at + 1] == 'R' && t[at + 2] == 'D') || (t[at + 1] == '-' && t[at + 2] == '|'));
}

// Walks the text for "/name count RD bytes" records. A slash remembers where a name starts, and
// the token then tells that a body follows. Glyphs are numbered in the order found; if fewer turn
// up than the font announced, the remaining ones keep null charstrings.
void _Type1ReadCharStrings(Type1Font* font, const sType1Names& names, Uint32 at)
{
    Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    Sint64 name = -1;
    Sint32 notdef = -1;
    for (Sint32 glyph = 0; glyph < font->glyphCount && Uint64(at) + 4 <= end;)
    {
        if (t[at] == '/')
        {
            name = ++at;
            continue;
        }
        if (!_Type1HeaderToken(t, at))
        {
            ++at;
            continue;
        }
        // Read before the name is terminated, while the header is still unchanged.
        const Sint64 count = std::max<Sint64>(_Type1NumberBefore(t, at), 0);
        if (name >= 0)
        {
            Uint32 cut = Uint32(name);
            // Ends at the token's leading space at the latest, so the loop cannot run off the
            // text.
            while (t[cut] > ' ' && cut - name < Uint32(kType1MaxNameLength))
                ++cut;
            // Ends the name in place, overwriting the character behind it, so that it can be used
            // as a C string without a copy.
            t[cut] = 0;
            font->charStrings[glyph] = t + at + 4;
            const char* glyphName = reinterpret_cast<const char*>(t + name);
            if (notdef < 0 && std::strcmp(glyphName, ".notdef") == 0)
                notdef = glyph;
            _Type1NameGlyph(font, names, glyph, glyphName);
            ++glyph;
        }
        // A token without a name before it stores nothing, but its body is still jumped over.
        name = -1;
        // Jumps over the body: its bytes can have any value and might look like a slash or a
        // token.
        at = Uint32(std::min<Uint64>(Uint64(at) + 4 + count, end));
    }
    // Glyph 0 means none: a font whose first charstring is a letter would lose that letter,
    // so ".notdef" trades places with it.
    if (notdef > 0)
        _Type1SwapGlyphs(font, 0, notdef);
}

void _Type1ReadSubrs(Type1Font* font)
{
    const Sint64 found = _Type1Find(font, "/Subrs ");
    if (found < 0)
        return;
    Uint32 at = Uint32(found);
    const Sint16 count = _Type1IntegerAt(font, at, &at);
    // Every subroutine takes at least a byte, so a count above the bytes left is wrong, and the
    // font is read without subroutines rather than allocating for it.
    if (count <= 0 || Uint32(count) > font->searchEnd - at)
        return;
    font->subrCount = count;
    font->subrs = ScalerNewArray<Uint8*>(font->memory, Uint32(count));
    // Numbers that the font does not define stay null, which _CsCallSubr checks for.
    std::fill(font->subrs, font->subrs + count, nullptr);
    const std::string_view text(reinterpret_cast<const char*>(font->text), font->searchEnd);
    for (Sint32 k = 0; k < count; ++k)
    {
        const Sint64 dup = _Type1Find(font, "dup ", at);
        if (dup < 0)
            break;
        const Sint16 index = _Type1IntegerAt(font, Uint32(dup), &at);
        // The token has to follow closely. For "dup 5 123 RD " the text behind the index is " 123
        // RD ", the token is found at 5 and the body begins at 8.
        const std::string_view near = text.substr(at, 16);
        size_t token = near.find("RD ");
        if (token == std::string_view::npos)
            token = near.find("-| ");
        // at already stands behind the index, so the search moves on to the next entry.
        if (token == std::string_view::npos)
            continue;
        const Uint32 body = at + Uint32(token) + 3;
        const Sint64 length = std::max<Sint64>(_Type1NumberBefore(font->text, at + token), 0);
        // An index out of range is not stored, but the jump below still passes its body.
        if (index >= 0 && index < count)
            font->subrs[index] = font->text + body;
        at = Uint32(std::min<Uint64>(Uint64(body) + length, font->searchEnd));
    }
}

// Builds all tables between codes, names and glyphs. The encoding must be known before the
// charstrings are read, because each glyph gets its code as soon as its name is seen.
void _Type1ReadEncodingAndCharStrings(Type1Font* font)
{
    ScalerMemory* memory = font->memory;
    sType1Names names{Type1Encoding::Standard, {}};
    const Sint64 encoding = _Type1Find(font, "/Encoding ");
    Sint32 encodingCount = 0;
    if (encoding >= 0)
    {
        font->encodingText = font->text + encoding;
        // The first character decides: a digit is the size of an own array, as in "256 array", an
        // 'I' selects the Iso column, and anything else, a missing key included, means standard.
        const Uint8 first = Uint32(encoding) < font->searchEnd ? *font->encodingText : 0;
        if (_Type1Digit(first))
        {
            names.encoding = Type1Encoding::Own;
            encodingCount = _Type1IntegerAt(font, Uint32(encoding));
        }
        else if (first == 'I')
            names.encoding = Type1Encoding::Iso;
    }
    const Sint64 charStrings = _Type1Find(font, "/CharStrings ");
    // A font without charstrings is refused, while most other missing keys have a fallback.
    if (charStrings < 0)
        ScalerThrow(memory, kScalerErrorBadData);
    Uint32 at = Uint32(charStrings);
    const Sint16 count = _Type1IntegerAt(font, at, &at);
    // Bounds the allocations below by the size of the file, as every charstring needs at least a
    // byte.
    if (count < 0 || Uint32(count) > font->searchEnd - at)
        ScalerThrow(memory, kScalerErrorBadData);
    font->glyphCount = count;
    font->glyphCodes = ScalerNewArray<Uint16>(memory, Uint32(count));
    font->standardCodes = ScalerNewArray<Uint16>(memory, Uint32(count));
    font->charStrings = ScalerNewArray<Uint8*>(memory, Uint32(count));
    std::fill(font->glyphCodes, font->glyphCodes + count, kType1NoCode);
    std::fill(font->standardCodes, font->standardCodes + count, kType1NoCode);
    std::fill(font->charStrings, font->charStrings + count, nullptr);
    font->firstCode = 0;
    font->lastCode = 255;
    if (names.encoding == Type1Encoding::Own)
    {
        _Type1ReadDupEntries(font, encodingCount);
        // Runs backwards so that the first entry of a name is written last and wins.
        for (Sint32 i = font->dupCount - 1; i >= 0; --i)
        {
            const Type1DupEntry& entry = font->dupEntries[i];
            if (entry.name)
                names.firstDup[std::string_view(reinterpret_cast<const char*>(entry.name),
                                                entry.length)] = Uint16(i);
        }
    }
    font->nameHash = _Type1NewHash(memory, count, font,
                                   names.encoding == Type1Encoding::Own ? &_Type1CompareDup
                                                                        : &_Type1CompareTable);
    // Made-up codes begin behind the font's own array, or behind the 8-bit codes of a built-in
    // encoding.
    font->nameHash->nextFreeCode = names.encoding == Type1Encoding::Own ? encodingCount : 256;
    _Type1ReadCharStrings(font, names, at);
    GlyphNameHash* hash = font->nameHash;
    // Gives back the unused room; the list was allocated for every glyph.
    if (hash->extra)
        hash->extra = static_cast<GlyphNameExtra*>(
            ScalerRealloc(memory, hash->extra, Uint32(hash->extraCount) * sizeof(GlyphNameExtra)));
    // Three made-up codes, 256 to 258, raise the last code to 258.
    if (hash->nextFreeCode - 1 > 255)
        font->lastCode = Uint16(hash->nextFreeCode - 1);
    font->codeIndex = ScalerNewArray<Type1CodeEntry>(memory, Uint32(count));
    for (Sint32 i = 0; i < count; ++i)
        font->codeIndex[i] = {font->glyphCodes[i], Uint16(i)};
    // Equal codes are ordered by glyph, so the lookup in Type1CharToGlyph finds the lowest glyph.
    std::sort(font->codeIndex, font->codeIndex + count,
              [](const Type1CodeEntry& a, const Type1CodeEntry& b)
              { return a.code != b.code ? a.code < b.code : a.glyph < b.glyph; });
}

// The highest or lowest y of the glyph for the code, when the code has a glyph other than 0.
bool _Type1Extreme(Type1Font* font, Uint32 code, bool highest, Sint32* value)
{
    const Uint16 glyph = Type1CharToGlyph(font, code);
    if (glyph == 0)
        return false;
    Uint16 advanceWidth = 0, advanceHeight = 0;
    // Built without hints, so the result is in font units. The maximum covers control points too,
    // but not the phantom points, which lie behind pointCount.
    GlyphOutline* outline = BuildType1Glyph(font, glyph, &advanceWidth, &advanceHeight, nullptr, 0);
    const bool any = outline->pointCount > 0;
    if (any)
    {
        const Sint16* ys = outline->yUnits;
        *value = highest ? *std::max_element(ys, ys + outline->pointCount)
                         : *std::min_element(ys, ys + outline->pointCount);
    }
    FreeOutline(outline);
    return any;
}

void _Type1ReadValues(Type1Font* font)
{
    // Read first because the glyphs built further down for ascent and descent may blend with these
    // weights.
    font->weightCount =
        _Type1FixedArray(font, "/WeightVector", font->weights, kType1MaxWeights, 32, 0);
    font->blueCount = _Type1IntegerArray(font, "/BlueValues", font->blueValues, 14);
    font->blueFuzz = _Type1Integer(font, "/BlueFuzz ", 1);
    font->blueScale = _Type1Fixed(font, "/BlueScale ", 0xB35);
    font->blueShift = _Type1Integer(font, "/BlueShift ", 7);
    font->stemSnapHCount = _Type1IntegerArray(font, "/StemSnapH", font->stemSnapH, 12);
    font->stemSnapVCount = _Type1IntegerArray(font, "/StemSnapV", font->stemSnapV, 12);
    font->stdHW = _Type1Integer(font, "/StdHW ", 0);
    font->stdVW = _Type1Integer(font, "/StdVW ", 0);
    font->em = _Type1Integer(font, "/em ", 1000);
    // Every scale divides by it.
    if (font->em < 1)
        font->em = 1000;
    font->underlinePosition = _Type1Integer(font, "/UnderlinePosition ", 0);
    font->underlineThickness = _Type1Integer(font, "/UnderlineThickness ", 0);
    // Identity, kept unless all four numbers are found. The power of 3 scales the usual 0.001 up
    // to 1.0.
    Sint32 matrix[4] = {0x10000, 0, 0, 0x10000};
    Sint32 read[4] = {};
    if (_Type1FixedArray(font, "/FontMatrix ", read, 4, 256, 3) == 4)
        std::copy(read, read + 4, matrix);
    // The two middle numbers trade places: the file's a b c d is stored as a c b d.
    font->fontMatrix[0] = matrix[0];
    font->fontMatrix[1] = matrix[2];
    font->fontMatrix[2] = matrix[1];
    font->fontMatrix[3] = matrix[3];
    font->italicAngle = _Type1Fixed(font, "/ItalicAngle ", 0);
    font->isFixedPitch = _Type1Boolean(font, "/isFixedPitch ", 0);

    font->ascent = _Type1Integer(font, "/ascent ", kType1AbsentMetric);
    const Sint32 descent = _Type1Integer(font, "/descent ", -kType1AbsentMetric);
    // The file counts descent downwards and the font upwards: 250 is stored as -250.
    font->descent = -descent;
    // Without the key, the top of the 'f' stands in for the ascent, and in the same way the bottom
    // of the 'g' for the descent. The fixed values are for fonts without those glyphs.
    if (font->ascent == kType1AbsentMetric && !_Type1Extreme(font, 'f', true, &font->ascent))
        font->ascent = 750;
    if (descent == -kType1AbsentMetric && !_Type1Extreme(font, 'g', false, &font->descent))
        font->descent = -250;
    // What the em leaves over, never below 0: ascent 700 and descent -200 in an em of 1000 give a
    // gap of 100.
    font->lineGap = std::max(font->descent - font->ascent + font->em, 0);
    font->advanceMax = font->em;
}

} // namespace

Type1Font* ReadType1Font(ScalerMemory* memory, ScalerStream* stream, Uint32 length)
{
    Uint8* text = StreamMapWhole(stream);
    // The caller's length may exceed the stream; everything after this relies on the smaller one.
    length = std::min(length, StreamLength(stream));
    auto* font = ScalerNew<Type1Font>(memory);
    font->memory = memory;
    font->text = font->textStart = text;
    // _Type1Find works on text and searchEnd, so both must be set before the first search.
    font->textLength = font->searchEnd = length;
    // Matches the end of "currentfile eexec", after which the encrypted bytes begin behind any
    // line ends. Without it the text is taken as plain.
    const Sint64 eexec = _Type1Find(font, "ntfile eexec");
    Uint32 start = eexec < 0 ? 0 : Uint32(eexec);
    while (eexec >= 0 && start < length && _Type1LineEnd(text[start]))
        ++start;
    font->eexecStart = eexec < 0 ? 0 : start;
    if (font->eexecStart > 0 && !stream->typeOneDecrypted)
    {
        // Ends the text where decryption stopped, so anything behind the private part is not
        // searched.
        font->textLength = font->eexecStart + _Type1DecryptPart(text, length, font->eexecStart);
        // The bytes are in memory now, whatever the stream's kind: a second opening must not
        // decrypt them again.
        stream->typeOneDecrypted = 1;
    }
    font->eexecStart = 0;
    font->searchEnd = font->textLength;
    font->lenIV = 4;
    _Type1ReadEncodingAndCharStrings(font);
    _Type1ReadSubrs(font);
    // Must come before _Type1ReadValues, which may build glyphs and would otherwise skip the wrong
    // number of leading bytes.
    font->lenIV = Sint16(_Type1Integer(font, "/lenIV ", 4));
    _Type1ReadValues(font);
    return font;
}

// Accepts null. The text is not freed here, since it came from the stream.
void FreeType1Font(Type1Font* font)
{
    if (!font)
        return;
    ScalerMemory* memory = font->memory;
    // BuildType1Glyph clears this pointer when it finishes, so an outline found here comes from a
    // build that was cut short.
    FreeOutline(font->outline);
    ScalerFree(memory, font->glyphCodes);
    ScalerFree(memory, font->standardCodes);
    ScalerFree(memory, font->charStrings);
    ScalerFree(memory, font->subrs);
    ScalerFree(memory, font->dupEntries);
    ScalerFree(memory, font->codeIndex);
    if (GlyphNameHash* hash = font->nameHash)
    {
        ScalerFree(memory, hash->slots);
        ScalerFree(memory, hash->extra);
        ScalerFree(memory, hash);
    }
    ScalerFree(memory, font);
}

// Returns glyph 0 both for a code that maps to glyph 0 and for one the font lacks; lastCodeFound
// tells the two apart until the next call.
Uint16 Type1CharToGlyph(Type1Font* font, Uint32 code)
{
    font->lastCodeFound = 0;
    if (code > 0xFFFF)
        return 0;
    const Type1CodeEntry* index = font->codeIndex;
    const Type1CodeEntry* end = index + font->glyphCount;
    const Type1CodeEntry* found = std::lower_bound(
        index, end, code, [](const Type1CodeEntry& e, Uint32 c) { return e.code < c; });
    // The glyphs of the extra names are in the index with the codes they were given, so a code
    // missing here is missing from the font.
    if (found != end && found->code == code)
    {
        font->lastCodeFound = 1;
        return found->glyph;
    }
    return 0;
}

// Tries the hash first and then the names with made-up codes, one by one. An unknown name gives 0.
Uint32 Type1GlyphNameToCode(const Type1Font* font, const char* name)
{
    GlyphNameHash* hash = font->nameHash;
    const Sint32 length = Sint32(std::strlen(name));
    if (const GlyphNameSlot* slot = _Type1HashFind(hash, name, length))
        return slot->code;
    for (Sint32 i = 0; i < hash->extraCount; ++i)
    {
        if (std::strcmp(hash->extra[i].name, name) == 0)
            return hash->extra[i].code;
    }
    return 0;
}

// Only name id 4, the full name, is answered. The result is a new zero-terminated block from the
// font's memory, which nothing here keeps, so it is the caller's to free.
char* Type1GetFullName(const Type1Font* font, Uint16 nameId)
{
    if (nameId != 4)
        return nullptr;
    const Sint64 found = _Type1Find(font, "/FullName");
    if (found < 0)
        return nullptr;
    const Uint8* t = font->text;
    const Uint32 end = font->searchEnd;
    Uint32 at = Uint32(found);
    // The string must open within three characters of the key, as in "/FullName (Name)"; otherwise
    // there is no name.
    const Uint32 opening = std::min(at + 3, end);
    while (at < opening && t[at] != '(')
        ++at;
    if (at >= opening)
        return nullptr;
    const Uint32 first = ++at;
    // Stops at the first closing parenthesis or after 80 characters.
    while (at < end && t[at] != ')' && at - first < Uint32(kType1MaxFullName))
        ++at;
    auto* name = static_cast<char*>(ScalerAlloc(font->memory, at - first + 1));
    std::memcpy(name, t + first, at - first);
    name[at - first] = 0;
    return name;
}

// The byte count written before a charstring or subroutine body, read back from the text instead
// of being stored. The body follows "RD " or "-| ", so the count ends before those three
// characters; for "123 RD " the result is 123, lenIV bytes included. Without a number it is 0.
Sint32 Type1ByteCount(const Type1Font* font, const Uint8* bytes)
{
    const Sint64 token = bytes - font->text - 3;
    return token < 0 ? 0 : Sint32(std::max<Sint64>(_Type1NumberBefore(font->text, token), 0));
}
