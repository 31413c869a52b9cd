#include "resdb/cKWDBTypedRecord.h"

#include "framework/KWLog.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWWriteStreamBase.h"
#include "util/PXText.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// Longer strings are refused when read.
constexpr Uint32 kMaxStringLength = 200000;
// The header keeps the length in its low 24 bits and the encoding in its top byte.
constexpr Uint32 kStringLengthMask = 0x00FFFFFF;
constexpr Uint32 kStringEncoding8 = 0x00;
constexpr Uint32 kStringEncoding16 = 0x10;
// Texts up to this size, and swapped arrays in pieces of this many elements, use the stack.
constexpr Uint32 kStackTextBytes = 1024;
constexpr Uint32 kStackElements = 256;

constexpr Uint32 kVariantArray = 0x8000;

// The stored code of each variant element type, by the type without its array bit.
constexpr Uint32 kVariantCodes[] = {0x00, 0x0b, 0x01, 0x05, 0x02, 0x06, 0x03, 0x07, 0x04, 0x08,
                                    0x09, 0x0a, 0x11, 0x10, 0x0c, 0x12, 0x0d, 0x0e, 0x0f, 0x13};

// The variant element type of each stored code below 0x12; 0xFFFF where none is stored.
constexpr Uint16 kNoVariantType = 0xFFFF;
constexpr Uint16 kCodeTypes[] = {
    cKWVariant::kTypeEmpty,
    cKWVariant::kTypeUint8,
    cKWVariant::kTypeUint16,
    cKWVariant::kTypeUint32,
    cKWVariant::kTypeUint64,
    cKWVariant::kTypeSint8,
    cKWVariant::kTypeSint16,
    cKWVariant::kTypeSint32,
    cKWVariant::kTypeSint64,
    cKWVariant::kTypeFloat32,
    cKWVariant::kTypeFloat64,
    cKWVariant::kTypeBool,
    cKWVariant::kTypeByteChar,
    kNoVariantType,
    kNoVariantType,
    kNoVariantType,
    cKWVariant::kTypeWideChar,
    cKWVariant::kTypeChar,
};

// Bytes that are not UTF-8 travel in 16-bit text as the lone surrogates U+DC80 to U+DCFF, one
// per byte, so that any string comes back as it was.
constexpr Uint16 kByteSurrogate = 0xDC00;

// UTF-8 into UTF-16 units; a byte that does not begin a well-formed character becomes the
// surrogate of that byte.
std::vector<Uint16> _UnitsFromText(const Uint8* text, Uint32 length)
{
    std::vector<Uint16> units;
    units.reserve(length);
    for (Uint32 at = 0; at < length;)
    {
        Uint32 bytes = length - at;
        const Uint16 code = PXDecodeNextChar(text + at, bytes, kPXEncodingUTF8);
        if (bytes == 0)
        {
            units.push_back(static_cast<Uint16>(kByteSurrogate | text[at]));
            ++at;
            continue;
        }
        if (bytes == 4)
        {
            // Beyond U+FFFF: a surrogate pair.
            const Uint8* c = text + at;
            const Uint32 beyond = ((c[0] & 0x07u) << 18 | (c[1] & 0x3Fu) << 12 |
                                   (c[2] & 0x3Fu) << 6 | (c[3] & 0x3Fu)) -
                                  0x10000;
            units.push_back(static_cast<Uint16>(0xD800 | beyond >> 10));
            units.push_back(static_cast<Uint16>(0xDC00 | (beyond & 0x3FF)));
        }
        else
            units.push_back(code);
        at += bytes;
    }
    return units;
}

// UTF-16 units into UTF-8: the surrogate of a byte gives the byte, another lone surrogate
// U+FFFD.
void _TextFromUnits(const Uint16* units, Uint32 count, cIKWString& text)
{
    std::string out;
    out.reserve(count);
    for (Uint32 i = 0; i < count; ++i)
    {
        char32_t code = units[i];
        const bool high = code >= 0xD800 && code < 0xDC00;
        if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
        else if (code >= (kByteSurrogate | 0x80) && code <= (kByteSurrogate | 0xFF))
        {
            out += static_cast<char>(code & 0xFF);
            continue;
        }
        else if (code >= 0xD800 && code < 0xE000)
            code = kPXReplacementChar;
        Uint8 encoded[4];
        out.append(reinterpret_cast<const char*>(encoded), PXEncodeUTF8(code, encoded));
    }
    text.FromChar(out.data(), static_cast<Uint32>(out.size()));
}

Uint16 _VariantTypeOfCode(Uint32 code)
{
    return code < std::size(kCodeTypes) ? kCodeTypes[code] : kNoVariantType;
}

template <typename T>
T _Swapped(T value)
{
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    if constexpr (sizeof(T) == 2)
        bits = __builtin_bswap16(bits);
    else if constexpr (sizeof(T) == 4)
        bits = __builtin_bswap32(bits);
    else if constexpr (sizeof(T) == 8)
        bits = __builtin_bswap64(bits);
    return static_cast<T>(bits);
}

// True when count elements of size bytes fit a 32-bit byte count.
bool _FitsBytes(Uint32 count, Uint32 size, Uint32& bytes)
{
    const Uint64 total = static_cast<Uint64>(count) * size;
    if (total > 0xFFFFFFFFu)
        return false;
    bytes = static_cast<Uint32>(total);
    return true;
}

// A scratch block: on the stack up to its capacity, else from the heap; empty when the heap
// has no room.
template <Uint32 kCapacity>
class cScratch
{
public:
    explicit cScratch(Uint32 bytes)
    {
        if (bytes <= kCapacity)
            mpData = mStack;
        else
        {
            mpHeap.reset(new (std::nothrow) Uint8[bytes]);
            mpData = mpHeap.get();
        }
    }
    Uint8* Data() const { return mpData; }

private:
    alignas(8) Uint8 mStack[kCapacity];
    std::unique_ptr<Uint8[]> mpHeap;
    Uint8* mpData = nullptr;
};

} // namespace

cKWDBTypedRecord::cKWDBTypedRecord(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                                   bool littleEndian)
    : cKWDBRecord(key, segment), mbLittleEndian(littleEndian)
{
}

cKWDBTypedRecord::cKWDBTypedRecord(cIKWDBSegment* segment, bool littleEndian)
    : cKWDBRecord(segment), mbLittleEndian(littleEndian)
{
}

// The stream sides of a record: the stream base's typed operations over the record's raw
// bytes and strings, counted with the record.
class cKWDBTypedRecord::cReadStream : public cKWReadStreamBase
{
public:
    explicit cReadStream(cKWDBTypedRecord& owner) : mOwner(owner)
    {
        SetSwapBytes(owner.mbLittleEndian);
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        return iid == kKWReadStreamIID ? cKWReadStreamBase::QueryInterface(iid, out)
                                       : mOwner.QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return mOwner.AddRef(); }
    Uint32 Release() override { return mOwner.Release(); }

    bool Skip(Uint32 bytes) override
    {
        return bytes <= 0x7FFFFFFF && mOwner.SeekRelative(static_cast<Sint32>(bytes));
    }
    bool ReadBytes(void* data, Uint32 size) override { return mOwner.ReadBytes(data, size); }
    bool ReadString(cIKWString& out) override { return mOwner.ReadString(out); }
    bool ReadCString(char*, Uint32) override { return false; }

private:
    cKWDBTypedRecord& mOwner;
};

class cKWDBTypedRecord::cWriteStream : public cKWWriteStreamBase
{
public:
    explicit cWriteStream(cKWDBTypedRecord& owner) : mOwner(owner)
    {
        SetSwapBytes(owner.mbLittleEndian);
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        return iid == kKWWriteStreamIID ? cKWWriteStreamBase::QueryInterface(iid, out)
                                        : mOwner.QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return mOwner.AddRef(); }
    Uint32 Release() override { return mOwner.Release(); }

    bool WriteBytes(const void* data, Uint32 size) override
    {
        return mOwner.WriteBytes(data, size);
    }
    bool WriteString(const cIKWString& text) override { return mOwner.WriteString(text); }
    bool WriteChars(const char* text) override
    {
        return text && mOwner.WriteString(cPXString(text));
    }

private:
    cKWDBTypedRecord& mOwner;
};

cKWDBTypedRecord::~cKWDBTypedRecord() = default;

bool cKWDBTypedRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWReadStreamIID || iid == kKWWriteStreamIID)
    {
        void* stream = iid == kKWReadStreamIID
                           ? static_cast<void*>(static_cast<cIKWReadStream*>(_ReadStream()))
                           : static_cast<void*>(static_cast<cIKWWriteStream*>(_WriteStream()));
        if (!stream)
            return false;
        *out = stream;
        AddRef();
        return true;
    }
    if (iid != kKWDBTypedRecordIID)
        return cKWDBRecord::QueryInterface(iid, out);
    *out = static_cast<cIKWDBTypedRecord*>(this);
    AddRef();
    return true;
}

cKWDBTypedRecord::cReadStream* cKWDBTypedRecord::_ReadStream()
{
    if (!mpReadStream)
        mpReadStream.reset(new (std::nothrow) cReadStream(*this));
    return mpReadStream.get();
}

cKWDBTypedRecord::cWriteStream* cKWDBTypedRecord::_WriteStream()
{
    if (!mpWriteStream)
        mpWriteStream.reset(new (std::nothrow) cWriteStream(*this));
    return mpWriteStream.get();
}

cIKWWriteStream* cKWDBTypedRecord::WriteStringToStream(const cIKWString& text)
{
    WriteString(text);
    return _WriteStream();
}

cIKWWriteStream* cKWDBTypedRecord::GetWriteStream()
{
    return _WriteStream();
}

cIKWReadStream* cKWDBTypedRecord::ReadStringFromStream(cIKWString& text)
{
    ReadString(text);
    return _ReadStream();
}

Uint32 cKWDBTypedRecord::AddRef()
{
    return cKWDBRecord::AddRef();
}

Uint32 cKWDBTypedRecord::Release()
{
    return cKWDBRecord::Release();
}

// Integers

template <typename T>
bool cKWDBTypedRecord::_ReadIntegers(T* values, Uint32 count)
{
    Uint32 bytes = 0;
    if (!_FitsBytes(count, sizeof(T), bytes) || !ReadBytes(values, bytes))
        return false;
    if (mbLittleEndian != (std::endian::native == std::endian::little))
    {
        for (Uint32 i = 0; i < count; ++i)
            values[i] = _Swapped(values[i]);
    }
    return true;
}

template <typename T>
bool cKWDBTypedRecord::_WriteIntegers(const T* values, Uint32 count)
{
    Uint32 bytes = 0;
    if (!_FitsBytes(count, sizeof(T), bytes))
        return false;
    if (mbLittleEndian == (std::endian::native == std::endian::little))
        return WriteBytes(values, bytes);
    T swapped[kStackElements];
    for (Uint32 done = 0; done < count;)
    {
        const Uint32 piece = count - done < kStackElements ? count - done : kStackElements;
        for (Uint32 i = 0; i < piece; ++i)
            swapped[i] = _Swapped(values[done + i]);
        if (!WriteBytes(swapped, piece * sizeof(T)))
            return false;
        done += piece;
    }
    return true;
}

bool cKWDBTypedRecord::ReadUint8Array(Uint8* values, Uint32 count)
{
    return ReadBytes(values, count);
}

bool cKWDBTypedRecord::ReadUint8(Uint8* value)
{
    return ReadBytes(value, 1);
}

bool cKWDBTypedRecord::ReadSint8Array(Sint8* values, Uint32 count)
{
    return ReadBytes(values, count);
}

bool cKWDBTypedRecord::ReadSint8(Sint8* value)
{
    return ReadBytes(value, 1);
}

bool cKWDBTypedRecord::ReadUint16Array(Uint16* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadUint16(Uint16* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadSint16Array(Sint16* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadSint16(Sint16* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadUint32Array(Uint32* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadUint32(Uint32* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadSint32Array(Sint32* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadSint32(Sint32* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadUint64Array(Uint64* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadUint64(Uint64* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadSint64Array(Sint64* values, Uint32 count)
{
    return _ReadIntegers(values, count);
}

bool cKWDBTypedRecord::ReadSint64(Sint64* value)
{
    return _ReadIntegers(value, 1);
}

bool cKWDBTypedRecord::ReadFloat32Array(Float32* values, Uint32 count)
{
    return ReadElements(values, count, sizeof(Float32));
}

bool cKWDBTypedRecord::ReadFloat32(Float32* value)
{
    return ReadBytes(value, sizeof(Float32));
}

bool cKWDBTypedRecord::ReadFloat64Array(Float64* values, Uint32 count)
{
    return ReadElements(values, count, sizeof(Float64));
}

bool cKWDBTypedRecord::ReadFloat64(Float64* value)
{
    return ReadBytes(value, sizeof(Float64));
}

bool cKWDBTypedRecord::WriteUint8Array(const Uint8* values, Uint32 count)
{
    return WriteBytes(values, count);
}

bool cKWDBTypedRecord::WriteUint8(Uint8 value)
{
    return WriteBytes(&value, 1);
}

bool cKWDBTypedRecord::WriteSint8Array(const Sint8* values, Uint32 count)
{
    return WriteBytes(values, count);
}

bool cKWDBTypedRecord::WriteSint8(Sint8 value)
{
    return WriteBytes(&value, 1);
}

bool cKWDBTypedRecord::WriteUint16Array(const Uint16* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteUint16(Uint16 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteSint16Array(const Sint16* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteSint16(Sint16 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteUint32Array(const Uint32* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteUint32(Uint32 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteSint32Array(const Sint32* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteSint32(Sint32 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteUint64Array(const Uint64* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteUint64(Uint64 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteSint64Array(const Sint64* values, Uint32 count)
{
    return _WriteIntegers(values, count);
}

bool cKWDBTypedRecord::WriteSint64(Sint64 value)
{
    return _WriteIntegers(&value, 1);
}

bool cKWDBTypedRecord::WriteFloat32Array(const Float32* values, Uint32 count)
{
    return WriteElements(values, count, sizeof(Float32));
}

bool cKWDBTypedRecord::WriteFloat32(Float32 value)
{
    return WriteBytes(&value, sizeof(Float32));
}

bool cKWDBTypedRecord::WriteFloat64Array(const Float64* values, Uint32 count)
{
    return WriteElements(values, count, sizeof(Float64));
}

bool cKWDBTypedRecord::WriteFloat64(Float64 value)
{
    return WriteBytes(&value, sizeof(Float64));
}

// Strings

bool cKWDBTypedRecord::ReadString(cIKWString& text)
{
    Uint32 header = 0;
    if (!ReadUint32(&header))
    {
        // Fewer than four bytes left: they are the text.
        text.FromChar("", 0);
        Uint8 byte = 0;
        while (ReadUint8(&byte))
            text.Append(reinterpret_cast<const char*>(&byte), 1);
        return true;
    }
    const Uint32 encoding = header >> 24;
    if (encoding != kStringEncoding8 && encoding != kStringEncoding16)
        return _ReadBareText(text, header);

    text.FromChar("", 0);
    const Uint32 length = header & kStringLengthMask;
    if (length > kMaxStringLength)
    {
        _LogBadData("ReadString", "string length over the limit", length);
        return false;
    }
    const Uint32 bytes = encoding == kStringEncoding16 ? length * 2 : length;
    if (bytes == 0)
        return true;
    cScratch<kStackTextBytes> scratch(bytes);
    Uint8* data = scratch.Data();
    if (!data || !ReadBytes(data, bytes))
        return false;
    // Text whose second byte is zero is UTF-16 whatever the header says; only the units that
    // were read are converted.
    if (encoding == kStringEncoding16 || (bytes > 1 && data[1] == 0))
    {
        const Uint32 units = bytes / 2;
        cScratch<kStackTextBytes> unitScratch(units * 2);
        Uint16* unitData = reinterpret_cast<Uint16*>(unitScratch.Data());
        if (!unitData)
            return false;
        for (Uint32 i = 0; i < units; ++i)
        {
            const Uint8 first = data[2 * i];
            const Uint8 second = data[2 * i + 1];
            unitData[i] = mbLittleEndian ? static_cast<Uint16>(first | second << 8)
                                         : static_cast<Uint16>(first << 8 | second);
        }
        _TextFromUnits(unitData, units, text);
        return true;
    }
    text.FromChar(reinterpret_cast<const char*>(data), bytes);
    return true;
}

bool cKWDBTypedRecord::_ReadBareText(cIKWString& text, Uint32 header)
{
    text.FromChar("", 0);
    if (!SeekRelative(-4))
    {
        // The record cannot step back: the header's bytes, as stored, begin the text.
        Uint8 stored[4];
        for (int i = 0; i < 4; ++i)
        {
            const int shift = mbLittleEndian ? 8 * i : 8 * (3 - i);
            stored[i] = static_cast<Uint8>(header >> shift);
        }
        text.Append(reinterpret_cast<const char*>(stored), 4);
    }
    Uint32 remaining = _RemainingBytes();
    Uint8 piece[kStackTextBytes];
    while (remaining > 0)
    {
        const Uint32 size = remaining < kStackTextBytes ? remaining : kStackTextBytes;
        if (!ReadBytes(piece, size))
            break;
        text.Append(reinterpret_cast<const char*>(piece), size);
        remaining -= size;
    }
    return true;
}

bool cKWDBTypedRecord::WriteString(const cIKWString& text)
{
    const Uint32 length = text.Strlen();
    // 8-bit text whose second byte is zero would read back as 16-bit text.
    if (length > 1 && text.ToChar()[1] == 0)
        return _WriteWideString(text);
    if (length > kStringLengthMask)
    {
        _LogBadData("WriteString", "string too long to store", length);
        return false;
    }
    // The header of 8-bit text is its length alone.
    if (!WriteUint32(length))
        return false;
    return length == 0 || WriteBytes(text.ToChar(), length);
}

bool cKWDBTypedRecord::_WriteWideString(const cIKWString& text)
{
    const std::vector<Uint16> units =
        _UnitsFromText(reinterpret_cast<const Uint8*>(text.ToChar()), text.Strlen());
    const Uint32 count = static_cast<Uint32>(units.size());
    if (count > kStringLengthMask)
    {
        _LogBadData("WriteString", "string too long to store", count);
        return false;
    }
    return WriteUint32(kStringEncoding16 << 24 | count) && WriteUint16Array(units.data(), count);
}

// Keys

bool cKWDBTypedRecord::ReadKey(cKWPersistResourceKey* key)
{
    return ReadUint32(&key->type) && ReadUint32(&key->group) && ReadUint32(&key->instance);
}

bool cKWDBTypedRecord::WriteKey(const cKWPersistResourceKey& key)
{
    return WriteUint32(key.type) && WriteUint32(key.group) && WriteUint32(key.instance);
}

// Variants

bool cKWDBTypedRecord::ReadVariant(cKWVariant** out)
{
    Uint32 code = 0;
    if (!ReadUint32(&code))
        return false;
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    if (!value || !_ReadVariantValue(code, *value))
        return false;
    *out = value.Detach();
    return true;
}

bool cKWDBTypedRecord::_ReadVariantValue(Uint32 code, cKWVariant& value)
{
    if (code == kVariantArray + 0x0c)
    {
        cPXString text;
        if (!ReadString(text))
            return false;
        value.SetString(text);
        return true;
    }
    if (code & kVariantArray)
    {
        const Uint32 elementCode = code & ~kVariantArray;
        const Uint16 elementType = _VariantTypeOfCode(elementCode);
        if (elementType == kNoVariantType)
        {
            _LogBadData("ReadVariant", "unknown value code", code);
            return false;
        }
        const Uint16 arrayType = static_cast<Uint16>(cKWVariant::kTypeArray | elementType);
        const Uint32 elementSize = cKWVariant::GetElementSize(arrayType);
        Uint32 count = 0;
        Uint32 bytes = 0;
        if (!ReadUint32(&count))
            return false;
        if (!_FitsBytes(count, elementSize, bytes) || bytes > _RemainingBytes())
        {
            _LogBadData("ReadVariant", "element count beyond the record", count);
            return false;
        }
        if (!value.SetArray(arrayType, nullptr, count))
            return false;
        if (count == 0)
            return true;
        void* data = value.GetArrayData();
        switch (elementSize)
        {
            case 2:
                return ReadUint16Array(static_cast<Uint16*>(data), count);
            case 4:
                if (elementType == cKWVariant::kTypeFloat32)
                    return ReadElements(data, count, 4);
                return ReadUint32Array(static_cast<Uint32*>(data), count);
            case 8:
                if (elementType == cKWVariant::kTypeFloat64)
                    return ReadElements(data, count, 8);
                return ReadUint64Array(static_cast<Uint64*>(data), count);
            default:
                break;
        }
        Uint8* bytesRead = static_cast<Uint8*>(data);
        if (!ReadBytes(bytesRead, count))
            return false;
        // A stored Bool is any byte; the value holds only 0 or 1.
        if (elementType == cKWVariant::kTypeBool)
        {
            for (Uint32 i = 0; i < count; ++i)
                bytesRead[i] = bytesRead[i] != 0;
        }
        return true;
    }
    switch (_VariantTypeOfCode(code))
    {
        case cKWVariant::kTypeEmpty:
            value.SetEmpty();
            return true;
        case cKWVariant::kTypeBool:
        {
            Uint8 byte = 0;
            if (!ReadUint8(&byte))
                return false;
            value.SetBool(byte != 0);
            return true;
        }
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
        case cKWVariant::kTypeChar:
        case cKWVariant::kTypeByteChar:
        {
            Uint8 byte = 0;
            if (!ReadUint8(&byte))
                return false;
            const Uint16 type = _VariantTypeOfCode(code);
            if (type == cKWVariant::kTypeUint8)
                value.SetUint8(byte);
            else if (type == cKWVariant::kTypeSint8)
                value.SetSint8(static_cast<Sint8>(byte));
            else if (type == cKWVariant::kTypeChar)
                value.SetChar(static_cast<char>(byte));
            else
                value.SetByteChar(byte);
            return true;
        }
        case cKWVariant::kTypeUint16:
        case cKWVariant::kTypeSint16:
        case cKWVariant::kTypeWideChar:
        {
            Uint16 word = 0;
            if (!ReadUint16(&word))
                return false;
            const Uint16 type = _VariantTypeOfCode(code);
            if (type == cKWVariant::kTypeUint16)
                value.SetUint16(word);
            else if (type == cKWVariant::kTypeSint16)
                value.SetSint16(static_cast<Sint16>(word));
            else
                value.SetWideChar(word);
            return true;
        }
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        {
            Uint32 word = 0;
            if (!ReadUint32(&word))
                return false;
            if (_VariantTypeOfCode(code) == cKWVariant::kTypeUint32)
                value.SetUint32(word);
            else
                value.SetSint32(static_cast<Sint32>(word));
            return true;
        }
        case cKWVariant::kTypeUint64:
        case cKWVariant::kTypeSint64:
        {
            Uint64 word = 0;
            if (!ReadUint64(&word))
                return false;
            if (_VariantTypeOfCode(code) == cKWVariant::kTypeUint64)
                value.SetUint64(word);
            else
                value.SetSint64(static_cast<Sint64>(word));
            return true;
        }
        case cKWVariant::kTypeFloat32:
        {
            Float32 number = 0;
            if (!ReadFloat32(&number))
                return false;
            value.SetFloat32(number);
            return true;
        }
        case cKWVariant::kTypeFloat64:
        {
            Float64 number = 0;
            if (!ReadFloat64(&number))
                return false;
            value.SetFloat64(number);
            return true;
        }
        default:
            break;
    }
    _LogBadData("ReadVariant", "unknown value code", code);
    return false;
}

bool cKWDBTypedRecord::WriteVariant(const cKWVariant& value)
{
    const Uint16 elementType = value.GetType() & ~cKWVariant::kTypeArray;
    if (elementType >= std::size(kVariantCodes))
        return false;
    const Uint32 code = kVariantCodes[elementType] | (value.IsArray() ? kVariantArray : 0);
    // Checked before anything is written, so a refused value leaves the record as it was.
    if (_VariantTypeOfCode(code & ~kVariantArray) == kNoVariantType)
        return false;
    return WriteUint32(code) && _WriteVariantValue(code, value);
}

bool cKWDBTypedRecord::_WriteVariantValue(Uint32 code, const cKWVariant& value)
{
    if (code == kVariantArray + 0x0c)
    {
        const cPXString text(value.GetCharArray(), static_cast<Sint32>(value.GetCount()));
        return WriteString(text);
    }
    if (code & kVariantArray)
    {
        const Uint32 count = value.GetCount();
        if (!WriteUint32(count))
            return false;
        if (count == 0)
            return true;
        const void* data = value.GetArrayData();
        const Uint16 elementType = value.GetType() & ~cKWVariant::kTypeArray;
        switch (cKWVariant::GetElementSize(value.GetType()))
        {
            case 2:
                return WriteUint16Array(static_cast<const Uint16*>(data), count);
            case 4:
                if (elementType == cKWVariant::kTypeFloat32)
                    return WriteElements(data, count, 4);
                return WriteUint32Array(static_cast<const Uint32*>(data), count);
            case 8:
                if (elementType == cKWVariant::kTypeFloat64)
                    return WriteElements(data, count, 8);
                return WriteUint64Array(static_cast<const Uint64*>(data), count);
            default:
                break;
        }
        if (elementType != cKWVariant::kTypeBool)
            return WriteBytes(data, count);
        const Uint8* flags = static_cast<const Uint8*>(data);
        Uint8 piece[kStackElements];
        for (Uint32 done = 0; done < count;)
        {
            const Uint32 size = count - done < kStackElements ? count - done : kStackElements;
            for (Uint32 i = 0; i < size; ++i)
                piece[i] = flags[done + i] != 0;
            if (!WriteBytes(piece, size))
                return false;
            done += size;
        }
        return true;
    }
    switch (cKWVariant::GetElementSize(value.GetType()))
    {
        case 0:
            return true;
        case 1:
            if (value.GetType() == cKWVariant::kTypeBool)
                return WriteUint8(*value.GetBoolAddress() ? 1 : 0);
            return WriteUint8(*value.GetUint8Address());
        case 2:
            return WriteUint16(*value.GetUint16Address());
        case 4:
            if (value.GetType() == cKWVariant::kTypeFloat32)
                return WriteFloat32(*value.GetFloat32Address());
            return WriteUint32(*value.GetUint32Address());
        default:
            if (value.GetType() == cKWVariant::kTypeFloat64)
                return WriteFloat64(*value.GetFloat64Address());
            return WriteUint64(*value.GetUint64Address());
    }
}

// Positions and raw elements

bool cKWDBTypedRecord::Seek(Uint32)
{
    return false;
}

bool cKWDBTypedRecord::SeekRelative(Sint32)
{
    return false;
}

bool cKWDBTypedRecord::ReadElements(void* buffer, Uint32 count, Uint32 elementSize)
{
    Uint32 bytes = 0;
    return _FitsBytes(count, elementSize, bytes) && ReadBytes(buffer, bytes);
}

bool cKWDBTypedRecord::WriteElements(const void* data, Uint32 count, Uint32 elementSize)
{
    Uint32 bytes = 0;
    return _FitsBytes(count, elementSize, bytes) && WriteBytes(data, bytes);
}

Uint32 cKWDBTypedRecord::_RemainingBytes()
{
    const Uint32 size = GetSize();
    const Uint32 position = GetPosition();
    return position < size ? size - position : 0;
}

void cKWDBTypedRecord::_LogBadData(const char* operation, const char* what, Uint32 value) const
{
    KWLogError("Error: cKWDBTypedRecord::%s : %s in record %08x %08x %08x (%08x)\n", operation,
               what, mKey.type, mKey.group, mKey.instance, value);
}
