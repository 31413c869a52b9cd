#pragma once

// What the traffic tunables target and its seeds share: a property set told as a list of
// entries, each a property of the traffic tunables or of a traffic lot's building with its
// values, so that the fuzzer reaches every reader with arrays of any length.

#include "resdb/cIKWPropertyHolder.h"
#include "util/PXTypes.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

using cFuzzTrafficBytes = std::vector<Uint8>;

// The properties an entry may name, by its first byte modulo the count.
inline constexpr Uint32 kFuzzTrafficIds[] = {
    0x491332e7, 0x491332e8, 0x491332ef, 0x29136788, 0x6a84493e, 0xa92356ae, 0xa92356af, 0xa92356b0,
    0xa92356b6, 0xa92356b7, 0xa92356b8, 0xa92356b1, 0xa92356b3, 0xa92356b4, 0xa92356bf, 0xa92356b5,
    0xa92356b9, 0xa92356ba, 0xa92356bb, 0xa92356bc, 0xea8c3cdb, 0xcad64136, 0xa92356be, 0x49a2e8be,
    0x4a678060, 0xca76013b, 0xca5f7821, 0x4be09ec9, 0x4be09eca, 0x4be09ecb, 0x4be09ecc, 0x0bd86fd4,
    0x0bd86fd5, 0x8c3caef5, 0x0caaaeb8, 0x4953e8a3, 0x4953e8a4, 0xe90e25a1};

// The value kinds, by an entry's second byte modulo the count.
enum eFuzzTrafficKind : Uint8
{
    kFuzzTrafficFloats,
    kFuzzTrafficBytes,
    kFuzzTrafficFlags,
    kFuzzTrafficWord,
    kFuzzTrafficFloat,
    kFuzzTrafficKindCount,
};

// Appends an entry: property index, kind, a 16-bit element count (low byte first), the values.
inline void FuzzTrafficEntry(cFuzzTrafficBytes& out, Uint8 property, Uint8 kind,
                             const std::vector<Uint8>& values, Uint16 count)
{
    out.push_back(property);
    out.push_back(kind);
    out.push_back(static_cast<Uint8>(count));
    out.push_back(static_cast<Uint8>(count >> 8));
    out.insert(out.end(), values.begin(), values.end());
}

inline void FuzzTrafficFloats(cFuzzTrafficBytes& out, Uint8 property,
                              const std::vector<Float32>& values)
{
    std::vector<Uint8> bytes(values.size() * 4);
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    FuzzTrafficEntry(out, property, kFuzzTrafficFloats, bytes, static_cast<Uint16>(values.size()));
}

// Fills the set from the entries, an entry's first byte picking its property from the ids; an
// entry cut short takes what remains. Other readers of tunables use the same form.
inline void FuzzReadEntrySet(const Uint8* data, size_t size, const Uint32* ids, size_t idCount,
                             cIKWPropertyHolder& set)
{
    size_t at = 0;
    while (at + 4 <= size)
    {
        const Uint32 id = ids[data[at] % idCount];
        const Uint8 kind = static_cast<Uint8>(data[at + 1] % kFuzzTrafficKindCount);
        size_t count = static_cast<size_t>(data[at + 2]) | static_cast<size_t>(data[at + 3]) << 8;
        at += 4;
        const size_t width =
            kind == kFuzzTrafficFloats || kind == kFuzzTrafficWord || kind == kFuzzTrafficFloat ? 4
                                                                                                : 1;
        if (kind == kFuzzTrafficWord || kind == kFuzzTrafficFloat)
            count = 1;
        count = std::min(count, (size - at) / width);
        cKWVariant value;
        const Uint8* values = data + at;
        std::vector<Float32> floats(count);
        std::unique_ptr<bool[]> flags(new bool[count + 1]);
        Uint32 word = 0;
        Float32 number = 0.0f;
        switch (kind)
        {
            case kFuzzTrafficFloats:
                if (count)
                    std::memcpy(floats.data(), values, count * 4);
                value.SetFloat32Array(floats.data(), static_cast<Uint32>(count));
                break;
            case kFuzzTrafficBytes:
                value.SetUint8Array(values, static_cast<Uint32>(count));
                break;
            case kFuzzTrafficFlags:
                for (size_t i = 0; i < count; ++i)
                    flags[i] = (values[i] & 1) != 0;
                value.SetBoolArray(flags.get(), static_cast<Uint32>(count));
                break;
            case kFuzzTrafficWord:
                if (count)
                    std::memcpy(&word, values, 4);
                value.SetUint32(word);
                break;
            default:
                if (count)
                    std::memcpy(&number, values, 4);
                value.SetFloat32(number);
                break;
        }
        at += count * width;
        set.AddPropertyValue(id, &value, false);
    }
}

inline void FuzzTrafficReadSet(const Uint8* data, size_t size, cIKWPropertyHolder& set)
{
    FuzzReadEntrySet(data, size, kFuzzTrafficIds, std::size(kFuzzTrafficIds), set);
}
