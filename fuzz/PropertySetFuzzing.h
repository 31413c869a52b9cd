#pragma once

// What the property-set target, the exemplar targets and their seeds share: each property told
// as text, and property sets read from and written into a save file's records.

#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "util/PXFormat.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using cFuzzSetBytes = std::vector<Uint8>;

inline constexpr cKWPersistResourceKey kFuzzSetKey(0x7e5a8001, 0x7e5a8002, 1);

// Each property as text, in id order. An empty array reads back from the exemplar text form as
// a zero of its element type, so both are told alike.
inline std::string FuzzDescribe(const cIKWPropertyHolder* set)
{
    std::string text;
    set->EnumProperties(
        [](cIKWProperty* property, void* context)
        {
            const cIKWProperty* stored = property;
            const cKWVariant& value = *stored->GetPropertyValue();
            std::string& out = *static_cast<std::string*>(context);
            Uint16 type = value.GetType();
            const bool emptyArray =
                value.IsArray() && value.GetCount() == 0 && type != cKWVariant::kTypeString;
            if (emptyArray)
                type &= ~cKWVariant::kTypeArray;
            PXFormat(out, "%08x %04x %u:", property->GetPropertyID(), type, value.GetCount());
            static const Uint8 kZero[8] = {};
            const Uint8* bytes = emptyArray        ? kZero
                                 : value.IsArray() ? static_cast<const Uint8*>(value.GetArrayData())
                                                   : value.GetUint8Address();
            const Uint32 size = value.IsArray() && !emptyArray
                                    ? value.GetCount() * cKWVariant::GetElementSize(type)
                                    : cKWVariant::GetElementSize(type);
            // The text form keeps that a Float32 is NaN, not which NaN it is.
            const bool floats = (type & ~cKWVariant::kTypeArray) == cKWVariant::kTypeFloat32;
            for (Uint32 i = 0; i < size; ++i)
            {
                Float32 element = 0;
                if (floats && i % 4 == 0)
                    std::memcpy(&element, bytes + i, sizeof element);
                if (floats && i % 4 == 0 && std::isnan(element))
                {
                    out += " nan";
                    i += 3;
                }
                else
                    PXFormat(out, " %02x", bytes[i]);
            }
            out += '\n';
        },
        &text);
    return text;
}

// A save file at the path, opened for writing and reading; null when it cannot be had.
inline cKWRefPtr<cKWDBSegmentSaveFile> FuzzSaveFile(const std::string& path)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile);
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    if (!segment->Open(false, true))
        segment.Reset();
    return segment;
}

// Writes the set into the record and gives the record's bytes; false when the set or the record
// fails.
inline bool FuzzWriteSet(cKWDBSegmentSaveFile& file, cIKWPropertyHolder& set, cFuzzSetBytes& bytes)
{
    cKWRefPtr<cIKWWriteRecord> record;
    if (!file.OpenWriteRecord(&kFuzzSetKey, record.AsOutParam(), true))
        return false;
    const bool written = set.Write(*record) && !record->IsFailed();
    if (!file.CloseWriteRecord(record) || !written)
        return false;
    const Sint32 size = file.GetRecordSize(kFuzzSetKey);
    bytes.assign(size > 0 ? size_t(size) : 0, 0);
    Uint32 length = Uint32(bytes.size());
    return size >= 0 && (size == 0 || file.ReadRecord(kFuzzSetKey, bytes.data(), length));
}

// Stores the bytes as the record and reads the set from it; the set's answer.
inline bool FuzzReadSet(cKWDBSegmentSaveFile& file, const cFuzzSetBytes& bytes,
                        cIKWPropertyHolder& set)
{
    if (!file.WriteRecord(kFuzzSetKey, bytes.data(), Uint32(bytes.size())))
        return false;
    cKWRefPtr<cIKWReadRecord> record;
    if (!file.OpenReadRecord(&kFuzzSetKey, record.AsOutParam()))
        return false;
    const bool read = set.Read(*record);
    file.CloseReadRecord(record);
    return read;
}
