/*
 * Holds one tagged value, which is a scalar, an owned array or a counted object, and converts it
 * when it is read. Setters that replace the content release the old one through SetEmpty, and
 * array data is copied into memory the variant owns. The numeric and boolean getters try the
 * stored type first, then a conversion between scalars, and last write the value as text and parse
 * that. When one of them returns false, its output is left as it was.
 */
#include "util/cKWVariant.h"

#include "util/PXMemory.h"
#include "util/PXNumbers.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace
{

const char* _SkipBlanks(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    return p;
}

bool _IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a text holds a number to read: white space, a sign, then a digit (or, for floats, a
// point and a digit).
bool _BeginsWithNumber(const char* text, bool fraction)
{
    const char* p = _SkipBlanks(text);
    if (*p == '+' || *p == '-')
        ++p;
    // The character after the point is read only when a point was found, so the look-ahead stops
    // at the terminator at the latest. "-.5" passes only with fraction set.
    return _IsDigit(*p) || (fraction && *p == '.' && _IsDigit(p[1]));
}

// Tests a prefix only, so "Trueish" begins with "true". The word must be given in lower case,
// since setting bit 0x20 lower-cases just the text's letters. A text that ends early fails,
// because its terminator becomes a space and matches no letter.
bool _BeginsWithWord(const char* text, const char* word)
{
    const char* p = _SkipBlanks(text);
    for (; *word; ++p, ++word)
        if ((*p | 0x20) != *word)
            return false;
    return true;
}

// Truncates toward zero; values beyond the 64-bit range stop at its ends, NaN gives 0.
Sint64 _Truncate(Float64 value)
{
    if (std::isnan(value))
        return 0;
    // As a double this constant rounds up to 2^63, the first value that no longer fits, so the
    // comparison must include equality: casting 2^63 itself would be undefined.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<Sint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<Sint64>::min();
    return static_cast<Sint64>(value);
}

template <typename T>
void _AppendNumber(std::string& out, T value)
{
    // std::to_chars ignores the locale and writes the shortest digits that read back to the same
    // floating-point value, so a Float32 of 0.1 becomes "0.1". 64 characters are enough for every
    // type passed here.
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

template <typename T>
T _Load(const Uint8* p)
{
    // Copying the bytes avoids any demand on the alignment of p and any aliasing trouble, as p may
    // point into an array block or at the value union.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The text of one element of the given scalar type stored at p.
void _AppendElement(std::string& out, Uint16 type, const Uint8* p)
{
    switch (type)
    {
        case cKWVariant::kTypeBool:
            out += *p ? "true" : "false";
            break;
        case cKWVariant::kTypeUint8:
            _AppendNumber(out, static_cast<Uint32>(*p));
            break;
        case cKWVariant::kTypeSint8:
            _AppendNumber(out, static_cast<Sint32>(static_cast<Sint8>(*p)));
            break;
        case cKWVariant::kTypeUint16:
            _AppendNumber(out, _Load<Uint16>(p));
            break;
        case cKWVariant::kTypeSint16:
            _AppendNumber(out, _Load<Sint16>(p));
            break;
        case cKWVariant::kTypeUint32:
            _AppendNumber(out, _Load<Uint32>(p));
            break;
        case cKWVariant::kTypeSint32:
            _AppendNumber(out, _Load<Sint32>(p));
            break;
        case cKWVariant::kTypeUint64:
            _AppendNumber(out, _Load<Uint64>(p));
            break;
        case cKWVariant::kTypeSint64:
            _AppendNumber(out, _Load<Sint64>(p));
            break;
        case cKWVariant::kTypeFloat32:
            _AppendNumber(out, _Load<Float32>(p));
            break;
        case cKWVariant::kTypeFloat64:
            _AppendNumber(out, _Load<Float64>(p));
            break;
        case cKWVariant::kTypeChar:
        case cKWVariant::kTypeByteChar:
            out += static_cast<char>(*p);
            break;
        case cKWVariant::kTypeWideChar:
        {
            Uint8 bytes[4];
            const Uint32 n = PXEncodeUTF8(_Load<Uint16>(p), bytes);
            out.append(reinterpret_cast<const char*>(bytes), n);
            break;
        }
        case cKWVariant::kTypePointer:
            _AppendNumber(out, _Load<std::uintptr_t>(p));
            break;
        // The empty type and unlisted codes add nothing, so the text of an empty variant is an
        // empty string.
        default:
            break;
    }
}

} // namespace

cKWVariant* cKWVariant::Create()
{
    auto* variant = new cKWVariant();
    // Marks the object as heap-made. No reference is taken here, so the first AddRef is up to the
    // caller.
    variant->mbHeap = true;
    return variant;
}

cKWVariant& cKWVariant::operator=(const cKWVariant& other)
{
    Assign(other);
    return *this;
}

bool cKWVariant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWVariantIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cKWVariant::GetElementSize(Uint16 type)
{
    static const Uint8 sizes[16] = {0, 1, 1, 1, 2, 2, 4, 4,
                                    8, 8, 4, 8, 1, 2, 1, sizeof(std::uintptr_t)};
    // A block is counted in bytes and is answered before the mask below can reduce its code to an
    // element type.
    if (type == kTypeBlock)
        return 1;
    // Dropping the top bit leaves the element code, so a scalar type and the array of it give the
    // same size. A result of 0 makes SetArray refuse the type.
    const Uint16 element = type & 0x7FFF;
    return element < 16 ? sizes[element] : 0;
}

void cKWVariant::SetEmpty()
{
    // The type decides how the content is given up, so it must still be the old one here. An
    // object may be null; array data goes back through PXFree because SetArray took it from
    // PXAlloc.
    if (mType == kTypeObject && mValue.object)
        mValue.object->Release();
    else if (IsArray())
        PXFree(mValue.data);
    mType = kTypeEmpty;
    mCount = 0;
    // Clears the whole union, so a narrow scalar stored next leaves no stale bytes beside it when
    // Assign copies all 64 bits.
    mValue.u64 = 0;
}

void cKWVariant::_SetScalar(Uint16 type)
{
    SetEmpty();
    mType = type;
}

void cKWVariant::SetBool(bool value)
{
    _SetScalar(kTypeBool);
    mValue.b = value;
}

void cKWVariant::SetUint8(Uint8 value)
{
    _SetScalar(kTypeUint8);
    mValue.u8 = value;
}

void cKWVariant::SetSint8(Sint8 value)
{
    _SetScalar(kTypeSint8);
    mValue.s8 = value;
}

void cKWVariant::SetUint16(Uint16 value)
{
    _SetScalar(kTypeUint16);
    mValue.u16 = value;
}

void cKWVariant::SetSint16(Sint16 value)
{
    _SetScalar(kTypeSint16);
    mValue.s16 = value;
}

void cKWVariant::SetUint32(Uint32 value)
{
    _SetScalar(kTypeUint32);
    mValue.u32 = value;
}

void cKWVariant::SetSint32(Sint32 value)
{
    _SetScalar(kTypeSint32);
    mValue.s32 = value;
}

void cKWVariant::SetUint64(Uint64 value)
{
    _SetScalar(kTypeUint64);
    mValue.u64 = value;
}

void cKWVariant::SetSint64(Sint64 value)
{
    _SetScalar(kTypeSint64);
    mValue.s64 = value;
}

void cKWVariant::SetFloat32(Float32 value)
{
    _SetScalar(kTypeFloat32);
    mValue.f32 = value;
}

void cKWVariant::SetFloat64(Float64 value)
{
    _SetScalar(kTypeFloat64);
    mValue.f64 = value;
}

void cKWVariant::SetChar(char value)
{
    _SetScalar(kTypeChar);
    mValue.c = value;
}

void cKWVariant::SetWideChar(Uint16 value)
{
    _SetScalar(kTypeWideChar);
    mValue.u16 = value;
}

void cKWVariant::SetByteChar(Uint8 value)
{
    _SetScalar(kTypeByteChar);
    mValue.u8 = value;
}

void cKWVariant::SetPointer(std::uintptr_t value)
{
    _SetScalar(kTypePointer);
    mValue.pointer = value;
}

void cKWVariant::SetString(const cIKWString& text)
{
    SetString(text.ToChar(), text.Strlen());
}

void cKWVariant::SetString(const char* text, Uint32 length)
{
    // A null text counts as length 0 whatever length was passed, so nothing is read from it and
    // the result is an empty string.
    SetArray(kTypeString, text, text ? length : 0);
}

void cKWVariant::SetString(const char* text)
{
    SetString(text, text ? static_cast<Uint32>(std::strlen(text)) : 0);
}

bool cKWVariant::SetArray(Uint16 arrayType, const void* data, Uint32 count)
{
    const Uint32 elementSize = GetElementSize(arrayType);
    // A refused type leaves the present value alone, unlike a failed allocation further down,
    // which leaves the variant empty.
    if (!(arrayType & kTypeArray) || elementSize == 0)
        return false;
    // Widened before multiplying, so where size_t has 64 bits, 0x20000000 elements of 8 bytes give
    // 4 GiB instead of wrapping to 0.
    const size_t bytes = static_cast<size_t>(count) * elementSize;
    // With the same type and count the block already has the right size and is reused, sparing an
    // allocation. The copy must allow overlap, since the source can lie inside that block.
    if (mType == arrayType && mCount == count && mValue.data)
    {
        // The source may be this value's own data.
        if (data)
            std::memmove(mValue.data, data, bytes);
        return true;
    }
    // The new block is filled before the old one goes, for the same reason.
    void* block = PXAlloc(bytes + 1);
    if (!block)
    {
        SetEmpty();
        return false;
    }
    if (data)
        std::memcpy(block, data, bytes);
    else
        std::memset(block, 0, bytes);
    // The extra byte ends the data with a zero that mCount leaves out: a text of 5 bytes takes 6.
    // It also keeps the request above zero bytes for an empty array.
    static_cast<Uint8*>(block)[bytes] = 0;
    // From here on data may point to freed memory, if it came from the old block, and must not be
    // read again.
    SetEmpty();
    mType = arrayType;
    mCount = count;
    mValue.data = block;
    return true;
}

bool cKWVariant::SetBlock(const void* data, Uint32 size)
{
    return SetArray(kTypeBlock, data, size);
}

bool cKWVariant::GetBlock(void* buffer, Uint32& size) const
{
    if (mType != kTypeBlock)
        return false;
    // On entry size is the room in the buffer and on return the bytes copied. A block of 10 bytes
    // read with size 4 yields its first 4 and still succeeds, so a caller can't tell from the
    // result that more was there.
    const Uint32 copied = size < mCount ? size : mCount;
    if (copied > 0)
        std::memcpy(buffer, mValue.data, copied);
    size = copied;
    return true;
}

void cKWVariant::SetUnknown(cIKWUnknown* object)
{
    if (mType == kTypeObject && mValue.object == object)
        return;
    // The new object is referenced before the old one is released, as the old one might hold the
    // last reference to it. A null object is accepted and stored as an object value without a
    // target.
    if (object)
        object->AddRef();
    SetEmpty();
    mType = kTypeObject;
    mValue.object = object;
}

bool cKWVariant::QueryObject(Uint32 iid, void** out) const
{
    // Fails for other types and for a null object without touching out. On success the reference
    // added by the query belongs to the caller.
    return mType == kTypeObject && mValue.object && mValue.object->QueryInterface(iid, out);
}

bool cKWVariant::Assign(const cKWVariant& other)
{
    // Needed for scalars: the last branch empties this variant before reading the other, so
    // assigning a value to itself would lose it. Arrays are duplicated by the branches below,
    // while an object is shared with one more reference.
    if (this == &other)
        return true;
    if (other.IsArray())
        SetArray(other.mType, other.mValue.data, other.mCount);
    else if (other.mType == kTypeObject)
        SetUnknown(other.mValue.object);
    else
    {
        SetEmpty();
        mType = other.mType;
        // One copy of the widest integer member carries the scalar's bytes, whatever its type.
        mValue.u64 = other.mValue.u64;
    }
    return true;
}

bool cKWVariant::_ScalarToInteger(Sint64& out) const
{
    switch (mType)
    {
        case kTypeBool:
            out = mValue.u8 != 0 ? 1 : 0;
            return true;
        case kTypeUint8:
        // Characters are read as unsigned bytes, so 0xE9 gives 233 and never a negative number.
        case kTypeChar:
        case kTypeByteChar:
            out = mValue.u8;
            return true;
        case kTypeSint8:
            out = mValue.s8;
            return true;
        case kTypeUint16:
        case kTypeWideChar:
            out = mValue.u16;
            return true;
        case kTypeSint16:
            out = mValue.s16;
            return true;
        case kTypeUint32:
            out = mValue.u32;
            return true;
        case kTypeSint32:
            out = mValue.s32;
            return true;
        // Both share the same 64 bits, so an unsigned value from 2^63 up appears negative here.
        // Casting it back to an unsigned type restores the bits, which is what _GetInteger relies
        // on.
        case kTypeUint64:
        case kTypeSint64:
            out = mValue.s64;
            return true;
        case kTypeFloat32:
            out = _Truncate(mValue.f32);
            return true;
        case kTypeFloat64:
            out = _Truncate(mValue.f64);
            return true;
        // Empty values, pointers, arrays and objects are not converted here; the callers deal with
        // empty ones themselves and send the rest through text.
        default:
            return false;
    }
}

bool cKWVariant::_ScalarToDouble(Float64& out) const
{
    switch (mType)
    {
        // Has to come before the integer route, which would turn 2^64 - 1 into -1.
        case kTypeUint64:
            out = static_cast<Float64>(mValue.u64);
            return true;
        case kTypeFloat32:
            out = mValue.f32;
            return true;
        case kTypeFloat64:
            out = mValue.f64;
            return true;
        default:
        {
            Sint64 integer = 0;
            if (!_ScalarToInteger(integer))
                return false;
            out = static_cast<Float64>(integer);
            return true;
        }
    }
}

void cKWVariant::_AppendText(std::string& out) const
{
    const auto* bytes = static_cast<const Uint8*>(mValue.data);
    // Single-byte characters are joined as they stand, without the commas that separate the
    // elements of other arrays.
    if (mType == kTypeString || mType == (kTypeArray | kTypeChar) ||
        mType == (kTypeArray | kTypeByteChar))
        out.append(reinterpret_cast<const char*>(bytes), mCount);
    else if (mType == (kTypeArray | kTypeWideChar))
    {
        cPXString text;
        PXTextToUTF8(bytes, mCount, kPXEncodingUTF16, text);
        out.append(text.c_str(), text.Strlen());
    }
    else if (mType == kTypeObject)
    {
        cIKWString* text = nullptr;
        // An object has text only if it answers the string interface; otherwise nothing is added.
        // The reference gained by the query is given back once the bytes are copied.
        if (QueryObject(kKWStringIID, reinterpret_cast<void**>(&text)))
        {
            out.append(text->ToChar(), text->Strlen());
            text->Release();
        }
    }
    else if (IsArray() && mType != kTypeBlock)
    {
        // Elements are joined by commas without blanks, so three integers 1, 2 and 3 give "1,2,3".
        // A block is kept out of this branch and has no text at all.
        const Uint16 element = mType & 0x7FFF;
        const Uint32 size = GetElementSize(mType);
        for (Uint32 i = 0; i < mCount; ++i)
        {
            if (i > 0)
                out += ',';
            _AppendElement(out, element, bytes + static_cast<size_t>(i) * size);
        }
    }
    else if (!IsArray())
        _AppendElement(out, mType, reinterpret_cast<const Uint8*>(&mValue));
}

bool cKWVariant::GetString(cIKWString& out) const
{
    // The text is complete before out is written, so out may even be the string object this
    // variant holds. Values without text, such as a block, still succeed and give an empty string.
    std::string text;
    _AppendText(text);
    out.FromChar(text.data(), static_cast<Uint32>(text.size()));
    return true;
}

template <typename T>
bool cKWVariant::_GetInteger(Uint16 type, T& out) const
{
    if (mType == type)
    {
        // The type code passed in must name the type T, because sizeof(T) bytes are taken from the
        // union unconverted.
        std::memcpy(&out, &mValue, sizeof out);
        return true;
    }
    if (mType == kTypeEmpty)
    {
        out = 0;
        return true;
    }
    Sint64 value = 0;
    if (_ScalarToInteger(value))
    {
        // Keeps the low bits without a range check: 300 read as Uint8 gives 44, and -1 read as
        // Uint32 gives 4294967295. Floats were truncated toward zero before this.
        out = static_cast<T>(value);
        return true;
    }
    std::string text;
    _AppendText(text);
    // The parsers below return just a number, so this test is what makes "abc" fail instead of
    // passing for a value. A pointer also arrives here, as decimal digits.
    if (!_BeginsWithNumber(text.c_str(), false))
        return false;
    if constexpr (std::is_signed_v<T>)
        out = static_cast<T>(PXStrToInt64(text.c_str()));
    else if constexpr (sizeof(T) == 8)
    {
        // Hexadecimal text is parsed as unsigned to reach the upper half of the range, as in
        // "0xFFFFFFFFFFFFFFFF". A sign in front hides the prefix and sends the text to the signed
        // parser.
        const char* p = _SkipBlanks(text.c_str());
        const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
        out = hex ? PXHexToUint64(p) : static_cast<Uint64>(PXStrToInt64(p));
    }
    else
        out = static_cast<T>(PXStrToUint32(text.c_str()));
    return true;
}

template <typename T>
bool cKWVariant::_GetFloat(Uint16 type, T& out) const
{
    if (mType == type)
    {
        std::memcpy(&out, &mValue, sizeof out);
        return true;
    }
    if (mType == kTypeEmpty)
    {
        out = 0;
        return true;
    }
    Float64 value = 0;
    if (_ScalarToDouble(value))
    {
        out = static_cast<T>(value);
        return true;
    }
    std::string text;
    _AppendText(text);
    // Unlike the integer getters this accepts a leading point, so ".5" is a number here.
    if (!_BeginsWithNumber(text.c_str(), true))
        return false;
    out = static_cast<T>(PXAtof(text.c_str()));
    return true;
}

bool cKWVariant::GetBool(bool& out) const
{
    if (mType == kTypeBool || mType == kTypeEmpty)
    {
        out = mType == kTypeBool && mValue.u8 != 0;
        return true;
    }
    Sint64 value = 0;
    if (_ScalarToInteger(value))
    {
        // Fractions are cut off before the comparison, so a stored 0.5 reads as false, while the
        // character '0' has code 48 and reads as true.
        out = value != 0;
        return true;
    }
    std::string text;
    _AppendText(text);
    // Words are tried before digits and in any case of letters, so "TRUE" and "False" work. Other
    // text needs a leading number, which makes "yes" fail.
    if (_BeginsWithWord(text.c_str(), "true") || _BeginsWithWord(text.c_str(), "false"))
    {
        out = _BeginsWithWord(text.c_str(), "true");
        return true;
    }
    if (!_BeginsWithNumber(text.c_str(), false))
        return false;
    out = PXStrToInt64(text.c_str()) != 0;
    return true;
}

bool cKWVariant::GetUint8(Uint8& out) const
{
    return _GetInteger(kTypeUint8, out);
}

bool cKWVariant::GetSint8(Sint8& out) const
{
    return _GetInteger(kTypeSint8, out);
}

bool cKWVariant::GetUint16(Uint16& out) const
{
    return _GetInteger(kTypeUint16, out);
}

bool cKWVariant::GetSint16(Sint16& out) const
{
    return _GetInteger(kTypeSint16, out);
}

bool cKWVariant::GetUint32(Uint32& out) const
{
    return _GetInteger(kTypeUint32, out);
}

bool cKWVariant::GetSint32(Sint32& out) const
{
    return _GetInteger(kTypeSint32, out);
}

// A negative signed value wraps, so a stored Sint32 of -1 reads as 18446744073709551615.
bool cKWVariant::GetUint64(Uint64& out) const
{
    return _GetInteger(kTypeUint64, out);
}

bool cKWVariant::GetSint64(Sint64& out) const
{
    return _GetInteger(kTypeSint64, out);
}

bool cKWVariant::GetFloat32(Float32& out) const
{
    return _GetFloat(kTypeFloat32, out);
}

// A stored Float32 widens exactly, but 64-bit integers above 2^53 can round: 9007199254740993
// reads as 9007199254740992.
bool cKWVariant::GetFloat64(Float64& out) const
{
    return _GetFloat(kTypeFloat64, out);
}
