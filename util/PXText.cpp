/*
 * Steps through, decodes, validates and converts text in UTF-8, UTF-16 and code pages. Conversion
 * turns an encoding number into a codec, decodes one source character at a time to code points and
 * encodes those for the destination; code pages go through iconv handles kept per thread. Stepping
 * works on byte patterns alone and is looser than decoding, so a sequence can count as one
 * character and still fail to decode. The process-wide current encoding is the only state shared
 * between threads, and it is looked up wherever a caller passes -1.
 */
#include "util/PXText.h"

#include "util/PXThai.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

// _DecodeCodePage and _EncodeCodePage exchange "WCHAR_T" data with iconv and treat each element as
// a whole code point, which a 16-bit wchar_t could not hold.
static_assert(sizeof(wchar_t) == 4, "code pages are converted through 32-bit wide characters");

// Relaxed access is enough because the number stands alone: no other data is published along with
// it.
std::atomic<Sint32> gCurrentEncoding{kPXEncodingUTF8};

// Encoding 0 on a UTF-8 system still needs an 8-bit page for the bytes above 0x7F.
constexpr Sint32 kDefaultSingleBytePage = 1252;

// One code page character may decode to several code points; a result that needs more than this
// fails in iconv and counts as invalid.
constexpr Uint32 kMaxCodesPerChar = 4;
// Output room for one code point. It also covers the 4 bytes that UTF-8 or UTF-16 can need, so
// _Convert can size its buffer from it for any codec.
constexpr Uint32 kMaxCodePageBytes = 8;

Sint32 _Resolve(Sint32 encoding)
{
    return encoding == kPXEncodingCurrent ? PXGetCurrentEncoding() : encoding;
}

bool _IsUTF8(Sint32 encoding)
{
    return encoding == kPXEncodingUTF8 || encoding == kPXEncodingUTF8Alias;
}

bool _IsContinuation(Uint8 byte)
{
    return (byte & 0xC0) == 0x80;
}

// Goes by the lead byte alone and includes the old five- and six-byte forms, so 0xE2 gives 2 and
// 0xFC gives 5. Continuation bytes and ASCII give 0. _DecodeUTF8 applies the stricter limits.
Uint32 _UTF8TrailCount(Uint8 byte)
{
    if (byte < 0xC0 || byte > 0xFD)
        return 0;
    if (byte < 0xE0)
        return 1;
    if (byte < 0xF0)
        return 2;
    if (byte < 0xF8)
        return 3;
    if (byte < 0xFC)
        return 4;
    return 5;
}

bool _IsDoubleByteLead(Sint32 codePage, Uint8 byte)
{
    switch (codePage)
    {
        case 932:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        case 1361:
            return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) ||
                   (byte >= 0xE0 && byte <= 0xF9);
        default:
            return false;
    }
}

Uint16 _ReadUnit(const Uint8* text, Uint32 index)
{
    // Copied byte by byte because text may sit at an odd address, where a direct 16-bit read would
    // be undefined.
    Uint16 unit;
    std::memcpy(&unit, text + 2 * index, sizeof unit);
    return unit;
}

// The Thai character whose three UTF-8 bytes start text, or 0.
Uint32 _ThaiAtUTF8(const Uint8* text, Uint32 available)
{
    if (available < 3 || text[0] != 0xE0 || (text[1] != 0xB8 && text[1] != 0xB9) ||
        !_IsContinuation(text[2]))
        return 0;
    // The lead 0xE0 adds no bits, so two bytes give the code: E0 B8 81 becomes (0x38 << 6) | 0x01
    // = U+0E01. The test above admits only U+0E00 to U+0E7F.
    return (static_cast<Uint32>(text[1] & 0x3F) << 6) | (text[2] & 0x3F);
}

bool _JoinsPrevious(Uint32 character)
{
    return PXIsThaiCombiningMark(character) || character == kPXThaiSaraAm;
}

std::string _IconvName(Sint32 codePage)
{
    // The ISO pages carry their part number as an offset from 28590, so 28592 becomes
    // "ISO-8859-2". All other pages use iconv's "CP" names.
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 28603)
        return "ISO-8859-13";
    if (codePage == 28605)
        return "ISO-8859-15";
    return "CP" + std::to_string(codePage);
}

bool _IsOpen(iconv_t handle)
{
    return handle != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

// Converter handles per thread, because one handle must not be used by two threads at once;
// they stay open for the thread's life, failed opens included.
class cIconvCache
{
public:
    cIconvCache() = default;
    // A copy would hold the same handles and close them a second time.
    cIconvCache(const cIconvCache&) = delete;
    cIconvCache& operator=(const cIconvCache&) = delete;
    ~cIconvCache()
    {
        for (const Entry& entry : mEntries)
            if (_IsOpen(entry.handle))
                iconv_close(entry.handle);
    }

    iconv_t Get(Sint32 codePage, bool toUnicode)
    {
        // The direction belongs to the key because an iconv handle converts one way only. A failed
        // open is found here too, so an unsupported page costs one attempt per thread and
        // direction.
        for (const Entry& entry : mEntries)
            if (entry.codePage == codePage && entry.toUnicode == toUnicode)
                return entry.handle;
        const std::string name = _IconvName(codePage);
        const iconv_t handle =
            toUnicode ? iconv_open("WCHAR_T", name.c_str()) : iconv_open(name.c_str(), "WCHAR_T");
        mEntries.push_back({codePage, toUnicode, handle});
        return handle;
    }

private:
    struct Entry
    {
        Sint32 codePage;
        bool toUnicode;
        iconv_t handle;
    };
    std::vector<Entry> mEntries;
};

thread_local cIconvCache tIconv;

enum class eForm
{
    kUnknown,
    kUTF8,
    kUTF16,
    kCodePage,
};

// An encoding resolved for one direction of one conversion.
struct cCodec
{
    // Stays kUnknown for a negative encoding that is not an alias and for a page iconv cannot
    // open; callers test this before they convert.
    eForm form = eForm::kUnknown;
    Sint32 codePage = 0;
    bool singleByte = false;
    iconv_t handle = nullptr;
};

bool _SameCodec(const cCodec& a, const cCodec& b)
{
    // The handles are left out because the two directions of one page have different ones.
    // singleByte counts because encoding 0 over page 932 splits pairs that 932 itself keeps
    // together.
    return a.form == b.form && (a.form != eForm::kCodePage ||
                                (a.codePage == b.codePage && a.singleByte == b.singleByte));
}

Uint32 _UnitSize(const cCodec& codec)
{
    return codec.form == eForm::kUTF16 ? 2 : 1;
}

Sint32 _SystemSingleBytePage()
{
    // The current encoding can itself be 0, UTF-8 or UTF-16, none of which names an 8-bit page;
    // those cases take the default.
    const Sint32 current = PXGetCurrentEncoding();
    if (current > 0 && current != kPXEncodingUTF8 && current != kPXEncodingUTF16)
        return current;
    return kDefaultSingleBytePage;
}

cCodec _CodecFor(Sint32 encoding, bool forDecoding)
{
    cCodec codec;
    const Sint32 resolved = _Resolve(encoding);
    if (_IsUTF8(resolved))
        codec.form = eForm::kUTF8;
    else if (resolved == kPXEncodingUTF16)
        codec.form = eForm::kUTF16;
    else if (resolved >= 0)
    {
        codec.singleByte = resolved == kPXEncodingSingleByte;
        codec.codePage = codec.singleByte ? _SystemSingleBytePage() : resolved;
        // The handle belongs to this thread's cache, so a codec must stay on the thread that made
        // it and must not close the handle.
        codec.handle = tIconv.Get(codec.codePage, forDecoding);
        if (_IsOpen(codec.handle))
            codec.form = eForm::kCodePage;
    }
    return codec;
}

// One character of the source: its units, and its code points when valid.
struct cDecoded
{
    // At least 1 even for an invalid character, so that loops over the text keep moving.
    Uint32 units = 0;
    bool valid = false;
    Uint32 count = 0;
    char32_t codes[kMaxCodesPerChar] = {};
};

cDecoded _Invalid(Uint32 units)
{
    cDecoded decoded;
    decoded.units = units;
    return decoded;
}

cDecoded _Valid(Uint32 units, char32_t code)
{
    cDecoded decoded;
    decoded.units = units;
    decoded.valid = true;
    decoded.count = 1;
    decoded.codes[0] = code;
    return decoded;
}

// Strict UTF-8; a broken sequence is replaced as a whole up to the byte that breaks it.
cDecoded _DecodeUTF8(const Uint8* text, Uint32 available)
{
    const Uint8 lead = text[0];
    if (lead < 0x80)
        return _Valid(1, lead);
    Uint32 trail = 0;
    char32_t code = 0;
    // The range of the second byte carries the strictness: at least A0 after E0 and 90 after F0
    // bars overlong forms, at most 9F after ED bars surrogates, and at most 8F after F4 stops at
    // U+10FFFF. The leads C0, C1 and F5 upward match no branch.
    Uint8 low = 0x80;
    Uint8 high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        trail = 1;
        code = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        trail = 2;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        trail = 3;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return _Invalid(1);
    for (Uint32 i = 1; i <= trail; ++i)
    {
        // The breaking byte is not consumed: in E2 82 41 the loop stops at i = 2, two bytes are
        // reported as broken, and 41 is decoded next as "A".
        if (i >= available || text[i] < low || text[i] > high)
            return _Invalid(i);
        // Each trail byte adds six bits: E2 82 AC goes from 0x02 through 0x82 to 0x20AC. The
        // special range applies to the second byte only and is widened again afterwards.
        code = (code << 6) | (text[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return _Valid(trail + 1, code);
}

cDecoded _DecodeUTF16(const Uint8* text, Uint32 available)
{
    const Uint16 unit = _ReadUnit(text, 0);
    if (unit < 0xD800 || unit > 0xDFFF)
        return _Valid(1, unit);
    if (unit <= 0xDBFF && available >= 2)
    {
        const Uint16 low = _ReadUnit(text, 1);
        // Each half carries ten bits: D83D DE00 gives (0x3D << 10) | 0x200 = 0xF600, and adding
        // 0x10000 makes U+1F600. A half without its partner falls through and is invalid as one
        // unit.
        if (low >= 0xDC00 && low <= 0xDFFF)
            return _Valid(2, 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) |
                                        static_cast<char32_t>(low - 0xDC00)));
    }
    return _Invalid(1);
}

cDecoded _DecodeCodePage(const cCodec& codec, const Uint8* text, Uint32 available)
{
    // Never more than 2, which is what the buffer below holds; available must not be 0.
    const Uint32 units = codec.singleByte ? 1 : PXCharByteLength(text, available, codec.codePage);
    char in[2];
    std::memcpy(in, text, units);
    char* inAt = in;
    size_t inLeft = units;
    wchar_t wide[kMaxCodesPerChar];
    char* outAt = reinterpret_cast<char*>(wide);
    size_t outLeft = sizeof wide;
    // The handle is reused from call to call and may still hold state from an earlier or failed
    // conversion; this puts it back to its initial state.
    iconv(codec.handle, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(codec.handle, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) &&
        inLeft == 0 &&
        iconv(codec.handle, nullptr, nullptr, &outAt, &outLeft) != static_cast<size_t>(-1) &&
        outLeft < sizeof wide;
    if (!converted)
        return _Invalid(1); // a double-byte pair that fails leaves its second byte to start over
    cDecoded decoded;
    decoded.units = units;
    decoded.valid = true;
    // What is left of the 16-byte buffer tells the count: 12 bytes left means one code point, 8
    // means two.
    decoded.count = static_cast<Uint32>((sizeof wide - outLeft) / sizeof(wchar_t));
    for (Uint32 i = 0; i < decoded.count; ++i)
        decoded.codes[i] = static_cast<char32_t>(wide[i]);
    return decoded;
}

// available > 0, in the codec's units.
cDecoded _DecodeChar(const cCodec& codec, const Uint8* text, Uint32 available)
{
    switch (codec.form)
    {
        case eForm::kUTF8:
            return _DecodeUTF8(text, available);
        case eForm::kUTF16:
            return _DecodeUTF16(text, available);
        case eForm::kCodePage:
            return _DecodeCodePage(codec, text, available);
        case eForm::kUnknown:
            break;
    }
    return _Invalid(1);
}

Uint32 _EncodeUTF16(char32_t code, Uint8* out)
{
    if (code < 0x10000)
    {
        const Uint16 unit = static_cast<Uint16>(code);
        std::memcpy(out, &unit, sizeof unit);
        return 2;
    }
    // The reverse of the pairing in _DecodeUTF16: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give D83D and lower ten DE00.
    const Uint16 units[2] = {static_cast<Uint16>(0xD800 + ((code - 0x10000) >> 10)),
                             static_cast<Uint16>(0xDC00 + ((code - 0x10000) & 0x3FF))};
    std::memcpy(out, units, sizeof units);
    return 4;
}

Uint32 _EncodeCodePage(const cCodec& codec, char32_t code, Uint8* out)
{
    wchar_t wide = static_cast<wchar_t>(code);
    char* inAt = reinterpret_cast<char*>(&wide);
    size_t inLeft = sizeof wide;
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = kMaxCodePageBytes;
    iconv(codec.handle, nullptr, nullptr, nullptr, nullptr);
    const bool converted =
        iconv(codec.handle, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) &&
        iconv(codec.handle, nullptr, nullptr, &outAt, &outLeft) != static_cast<size_t>(-1);
    const Uint32 bytes = static_cast<Uint32>(kMaxCodePageBytes - outLeft);
    // Zero tells _Encode to write the default character. Encoding 0 promises one byte per
    // character, so a two-byte result from its page is refused as well.
    if (!converted || bytes == 0 || (codec.singleByte && bytes != 1))
        return 0;
    return bytes;
}

// Writes one code point in the codec's form (at most kMaxCodePageBytes bytes); a code point the
// page lacks becomes the default character.
Uint32 _Encode(const cCodec& codec, char32_t code, Uint8* out, bool& lossless)
{
    switch (codec.form)
    {
        case eForm::kUTF8:
            return PXEncodeUTF8(code, out);
        case eForm::kUTF16:
            return _EncodeUTF16(code, out);
        case eForm::kCodePage:
            if (const Uint32 bytes = _EncodeCodePage(codec, code, out))
                return bytes;
            break;
        case eForm::kUnknown:
            break;
    }
    // The flag is cleared here and not set again for later characters, so one loss marks the whole
    // conversion.
    lossless = false;
    out[0] = static_cast<Uint8>(kPXDefaultChar);
    return 1;
}

struct cConversion
{
    Uint32 consumed = 0;
    bool lossless = true;
};

// Appends whole characters to out while they fit in room destination units. Text that is already
// in the destination encoding is copied as it is.
cConversion _Convert(const Uint8* source, Uint32 sourceUnits, const cCodec& from, const cCodec& to,
                     Uint32 room, std::string& out)
{
    cConversion result;
    if (from.form == eForm::kUnknown || to.form == eForm::kUnknown)
    {
        // An unknown encoding converts nothing, which is a loss only if there was something to
        // convert.
        result.lossless = sourceUnits == 0;
        return result;
    }
    // Even a plain copy goes character by character, so that running out of room cannot cut a
    // character in half.
    const bool copy = _SameCodec(from, to);
    const Uint32 inUnit = _UnitSize(from);
    const Uint32 outUnit = _UnitSize(to);
    Uint32 written = 0;
    while (result.consumed < sourceUnits)
    {
        const Uint8* at = source + result.consumed * inUnit;
        cDecoded decoded = _DecodeChar(from, at, sourceUnits - result.consumed);
        Uint8 encoded[kMaxCodesPerChar * kMaxCodePageBytes];
        Uint32 bytes = 0;
        if (copy)
        {
            bytes = decoded.units * inUnit;
            std::memcpy(encoded, at, bytes);
        }
        else
        {
            if (!decoded.valid)
            {
                result.lossless = false;
                decoded.count = 1;
                // The replacement still passes through _Encode, so a destination page without
                // U+FFFD receives "?" instead.
                decoded.codes[0] = kPXReplacementChar;
            }
            for (Uint32 i = 0; i < decoded.count; ++i)
                bytes += _Encode(to, decoded.codes[i], encoded + bytes, result.lossless);
        }
        const Uint32 units = bytes / outUnit;
        // Since written never exceeds room, the subtraction cannot wrap. With room for 5 bytes and
        // two three-byte characters, the first fits, the second needs 3 of the remaining 2, and
        // consumed stops after the first.
        if (units > room - written)
            break;
        out.append(reinterpret_cast<const char*>(encoded), bytes);
        written += units;
        result.consumed += decoded.units;
    }
    return result;
}

bool _ConvertString(const cIKWString& text, Sint32 fromEncoding, Sint32 toEncoding, cIKWString& out)
{
    const cCodec from = _CodecFor(fromEncoding, true);
    const cCodec to = _CodecFor(toEncoding, false);
    const Uint32 length = text.Strlen();
    const Uint32 units = length / _UnitSize(from);
    if (from.form != eForm::kUnknown && _SameCodec(from, to))
    {
        out.Copy(text);
        return units * _UnitSize(from) == length;
    }
    // The result is collected apart from out, which lets out be the same object as text: the
    // source is read to its end before it is overwritten.
    std::string converted;
    const cConversion result = _Convert(reinterpret_cast<const Uint8*>(text.ToChar()), units, from,
                                        to, std::numeric_limits<Uint32>::max(), converted);
    out.FromChar(converted.data(), static_cast<Uint32>(converted.size()));
    // An odd byte at the end of UTF-16 text is not part of any unit, so consumed falls short of
    // the length and the result is false.
    return result.lossless && result.consumed * _UnitSize(from) == length;
}

} // namespace

Sint32 PXGetCurrentEncoding()
{
    return gCurrentEncoding.load(std::memory_order_relaxed);
}

void PXSetCurrentEncoding(Sint32 encoding)
{
    // -1 must not be stored, since _Resolve would then return it unresolved and no codec would
    // match. The alias -2 is stored as 8.
    if (encoding == kPXEncodingCurrent || _IsUTF8(encoding))
        encoding = kPXEncodingUTF8;
    gCurrentEncoding.store(encoding, std::memory_order_relaxed);
}

Uint32 PXGetTextEncoding()
{
    return kPXEncodingUTF8;
}

bool PXIsLeadByte(Uint8 byte, Sint32 encoding)
{
    const Sint32 resolved = _Resolve(encoding);
    if (_IsUTF8(resolved))
        return byte >= 0xC0 && byte <= 0xFD;
    // The numbers below kPXFirstMultiByteCodePage, UTF-16's 16 among them, have no lead bytes and
    // skip the table.
    return resolved >= kPXFirstMultiByteCodePage && _IsDoubleByteLead(resolved, byte);
}

Uint32 PXGetTrailByteCount(Uint8 byte, Sint32 encoding)
{
    const Sint32 resolved = _Resolve(encoding);
    if (_IsUTF8(resolved))
        return _UTF8TrailCount(byte);
    return resolved >= kPXFirstMultiByteCodePage && _IsDoubleByteLead(resolved, byte) ? 1 : 0;
}

Uint32 PXCharByteLength(const Uint8* text, Uint32 bytesAvailable, Sint32 encoding)
{
    if (bytesAvailable == 0)
        return 0;
    const Sint32 resolved = _Resolve(encoding);
    if (_IsUTF8(resolved))
    {
        const Uint32 trail = _UTF8TrailCount(text[0]);
        Uint32 length = 1;
        // Stops at the announced count, at the end of the text or at the first byte that is not a
        // continuation. The values are not checked, so E0 80 80 steps as three bytes although
        // _DecodeUTF8 rejects it.
        while (length <= trail && length < bytesAvailable && _IsContinuation(text[length]))
            ++length;
        return length;
    }
    if (resolved >= kPXFirstMultiByteCodePage && bytesAvailable >= 2 &&
        _IsDoubleByteLead(resolved, text[0]))
        return 2;
    return 1;
}

Uint32 PXPrevCharByteLength(const Uint8* textEnd, Uint32 bytesBefore, Sint32 encoding)
{
    if (bytesBefore == 0)
        return 0;
    const Sint32 resolved = _Resolve(encoding);
    if (_IsUTF8(resolved))
    {
        Uint32 trail = 0;
        while (trail < 5 && trail < bytesBefore && _IsContinuation(*(textEnd - 1 - trail)))
            ++trail;
        // Either the last byte is no continuation, or every byte in reach is one and no lead can
        // be found; both make a character of one byte.
        if (trail == 0 || trail == bytesBefore)
            return 1;
        const Uint8* lead = textEnd - trail - 1;
        // The lead must claim exactly the bytes found. C3 A9 gives 2, but in C3 A9 80 the lead
        // claims only one trail byte, so the final 80 stands alone and gives 1.
        return PXCharByteLength(lead, trail + 1, resolved) == trail + 1 ? trail + 1 : 1;
    }
    if (resolved >= kPXFirstMultiByteCodePage)
    {
        // Trail bytes may look like lead bytes, so only the parity of the run of lead bytes before
        // the last byte tells whether that byte ends a pair.
        Uint32 leads = 0;
        // bytesBefore must reach back to a character boundary. With 81 81 81 in page 932, two
        // leads precede the last byte; they pair with each other, so the last byte is a character
        // of its own.
        while (leads + 1 < bytesBefore && _IsDoubleByteLead(resolved, *(textEnd - 2 - leads)))
            ++leads;
        return leads % 2 == 1 ? 2 : 1;
    }
    return 1;
}

Uint32 PXCharCount(const Uint8* text, Uint32 bytes, Sint32 encoding)
{
    // Resolved once before the loop, so that a change of the current encoding on another thread
    // cannot switch the rules midway.
    const Sint32 resolved = _Resolve(encoding);
    if (!_IsUTF8(resolved) && resolved < kPXFirstMultiByteCodePage)
        return bytes;
    Uint32 count = 0;
    for (Uint32 at = 0; at < bytes; ++count)
        at += PXCharByteLength(text + at, bytes - at, resolved);
    return count;
}

Uint32 PXCharsToBytes(const Uint8* text, Uint32 count, Sint32 encoding, Uint32 bytesAvailable)
{
    const Sint32 resolved = _Resolve(encoding);
    Uint32 at = 0;
    for (Uint32 i = 0; i < count && at < bytesAvailable; ++i)
        at += PXCharByteLength(text + at, bytesAvailable - at, resolved);
    return at;
}

Uint32 PXNextElementLength(const Uint8* text, Uint32 bytesAvailable, Sint32 encoding)
{
    if (bytesAvailable == 0)
        return 0;
    const Sint32 resolved = _Resolve(encoding);
    if (resolved == kPXEncodingUTF16)
    {
        Uint16 units[4];
        // Four units hold the longest element: a base, two marks and SARA AM.
        const Uint32 count = std::min<Uint32>(bytesAvailable, 4);
        for (Uint32 i = 0; i < count; ++i)
            units[i] = _ReadUnit(text, i);
        return PXThaiClusterLength(units, count);
    }
    // The test for ASCII spares the common case the Thai check. A character that is not Thai forms
    // an element alone, even when a Thai mark follows it.
    if (!_IsUTF8(resolved) || text[0] < 0x80 || !_ThaiAtUTF8(text, bytesAvailable))
        return PXCharByteLength(text, bytesAvailable, resolved);
    Uint32 length = 3;
    for (Uint32 marks = 0; marks < 2; ++marks)
    {
        // Near the end _ThaiAtUTF8 yields 0 rather than reading on. A base, one mark and SARA AM
        // add up to 3 + 3 + 3 = 9 bytes.
        if (!PXIsThaiCombiningMark(_ThaiAtUTF8(text + length, bytesAvailable - length)))
            break;
        length += 3;
    }
    if (_ThaiAtUTF8(text + length, bytesAvailable - length) == kPXThaiSaraAm)
        length += 3;
    return length;
}

Uint32 PXPrevElementLength(const Uint8* textEnd, Uint32 bytesBefore, Sint32 encoding)
{
    const Sint32 resolved = _Resolve(encoding);
    const bool utf16 = resolved == kPXEncodingUTF16;
    if (!utf16 && !_IsUTF8(resolved))
        return PXPrevCharByteLength(textEnd, bytesBefore, resolved);
    // Only combining marks and SARA AM join the element before them, so the element that ends
    // here starts at or after the last character that is neither; walk forward from there.
    const Uint32 unit = utf16 ? 2 : 1;
    Uint32 back = 0;
    while (back < bytesBefore)
    {
        const Uint32 length =
            PXPrevCharByteLength(textEnd - back * unit, bytesBefore - back, resolved);
        back += length;
        const Uint32 code =
            utf16 ? _ReadUnit(textEnd - back * unit, 0) : _ThaiAtUTF8(textEnd - back, length);
        if (!_JoinsPrevious(code))
            break;
    }
    const Uint8* start = textEnd - back * unit;
    Uint32 at = 0;
    for (;;)
    {
        const Uint32 length = PXNextElementLength(start + at * unit, back - at, resolved);
        // A run can hold more than one element: a base with three marks is 12 bytes, the first
        // step takes 9, and the third mark remains as an element of 3. With no text before
        // textEnd, both sides are 0 and the result is 0.
        if (at + length >= back)
            return back - at;
        at += length;
    }
}

Uint16 PXDecodeNextChar(const Uint8* text, Uint32& bytes, Sint32 encoding)
{
    const Uint32 available = bytes;
    // Cleared first, so that every failing return below reports a length of 0.
    bytes = 0;
    if (available == 0)
        return 0;
    const Sint32 resolved = _Resolve(encoding);
    if (resolved == kPXEncodingUTF16)
    {
        // Each UTF-16 unit is handed back unchanged, surrogate halves included, in step with
        // PXCharByteLength, which also counts one unit per character.
        bytes = 1;
        return _ReadUnit(text, 0);
    }
    const cCodec codec = _CodecFor(resolved, true);
    if (codec.form == eForm::kUnknown)
        return kPXReplacementChar;
    const cDecoded decoded = _DecodeChar(codec, text, available);
    if (!decoded.valid)
        return kPXReplacementChar;
    // Set before the range check so the caller can step over a character that does not fit 16
    // bits: F0 9F 98 80 returns U+FFFD with a length of 4.
    bytes = decoded.units;
    if (decoded.count != 1 || decoded.codes[0] > 0xFFFF)
        return kPXReplacementChar;
    return static_cast<Uint16>(decoded.codes[0]);
}

Uint16 PXDecodePrevChar(const Uint8* textAt, Uint32& bytesBefore, Sint32 encoding)
{
    const Uint32 before = bytesBefore;
    bytesBefore = 0;
    if (before == 0)
        return 0;
    const Sint32 resolved = _Resolve(encoding);
    const Uint32 unit = resolved == kPXEncodingUTF16 ? 2 : 1;
    const Uint32 length = PXPrevCharByteLength(textAt, before, resolved);
    Uint32 decoded = length;
    const Uint16 character = PXDecodeNextChar(textAt - length * unit, decoded, resolved);
    // Stepping back is looser than decoding. For E0 80 80 the step is 3 but the decoder reports 0,
    // so the result is U+FFFD with a length of 0.
    if (decoded != length)
        return kPXReplacementChar;
    bytesBefore = length;
    return character;
}

bool PXIsValidText(const Uint8* text, Uint32 length, Sint32 encoding)
{
    const cCodec codec = _CodecFor(encoding, true);
    if (codec.form == eForm::kUnknown)
        return false;
    const Uint32 unit = _UnitSize(codec);
    // Empty text is valid in any encoding that has a codec.
    for (Uint32 at = 0; at < length;)
    {
        const cDecoded decoded = _DecodeChar(codec, text + at * unit, length - at);
        if (!decoded.valid)
            return false;
        at += decoded.units;
    }
    return true;
}

Uint32 PXConvertTextCore(const void* source, Uint32 sourceLength, Sint32 sourceEncoding,
                         void* destination, Uint32& destinationLength, Sint32 destinationEncoding)
{
    const cCodec from = _CodecFor(sourceEncoding, true);
    const cCodec to = _CodecFor(destinationEncoding, false);
    std::string converted;
    const cConversion result =
        _Convert(static_cast<const Uint8*>(source), source ? sourceLength : 0, from, to,
                 destination ? destinationLength : 0, converted);
    // The guard keeps a null destination away from memcpy. As the conversion has finished by now,
    // source and destination may overlap.
    if (!converted.empty())
        std::memcpy(destination, converted.data(), converted.size());
    destinationLength = static_cast<Uint32>(converted.size() / _UnitSize(to));
    return result.consumed;
}

Uint32 PXTextToUTF8(const void* text, Uint32 length, Sint32 encoding, cIKWString& out)
{
    if (!text)
        length = 0;
    const cCodec from = _CodecFor(encoding, true);
    // This path skips decoding, so broken sequences are kept as they are; from any other encoding
    // they become U+FFFD.
    if (from.form == eForm::kUTF8)
    {
        out.FromChar(static_cast<const char*>(text), length);
        return length;
    }
    std::string converted;
    _Convert(static_cast<const Uint8*>(text), length, from, _CodecFor(kPXEncodingUTF8, false),
             std::numeric_limits<Uint32>::max(), converted);
    out.FromChar(converted.data(), static_cast<Uint32>(converted.size()));
    return static_cast<Uint32>(converted.size());
}

bool PXStringToUTF8(const cIKWString& text, Sint32 encoding, cIKWString& out)
{
    return _ConvertString(text, encoding, kPXEncodingUTF8, out);
}

bool PXStringFromUTF8(const cIKWString& text, Sint32 encoding, cIKWString& out)
{
    return _ConvertString(text, kPXEncodingUTF8, encoding, out);
}

Uint32 PXEncodeUTF8(char32_t code, Uint8* out)
{
    if (code < 0x80)
    {
        out[0] = static_cast<Uint8>(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = static_cast<Uint8>(0xC0 | (code >> 6));
        out[1] = static_cast<Uint8>(0x80 | (code & 0x3F));
        return 2;
    }
    // Six bits go into each trail byte and the rest into the lead: U+20AC gives E0 | 2, 80 | 2 and
    // 80 | 2C, which is E2 82 AC. Surrogates are not filtered out here.
    if (code < 0x10000)
    {
        out[0] = static_cast<Uint8>(0xE0 | (code >> 12));
        out[1] = static_cast<Uint8>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<Uint8>(0x80 | (code & 0x3F));
        return 3;
    }
    // Expects at most U+10FFFF, since there is no range check and a larger code would spoil the
    // lead byte.
    out[0] = static_cast<Uint8>(0xF0 | (code >> 18));
    out[1] = static_cast<Uint8>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<Uint8>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<Uint8>(0x80 | (code & 0x3F));
    return 4;
}
