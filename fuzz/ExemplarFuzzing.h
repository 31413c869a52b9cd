#pragma once

// What the exemplar reader targets and their seeds share: records over bytes, a sample exemplar
// with every type of both forms, and the round trips that whatever reads must survive.

#include "resdb/cIKWProperty.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/PXFormat.h"
#include "util/cKWVariant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

inline constexpr cKWPersistResourceKey kFuzzKey(kKWExemplarType, 0x100, 0x77);
inline constexpr char kFuzzBinaryHead[] = "EQZB1###";
inline constexpr char kFuzzTextHead[] = "EQZT1###\r\n";

inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

inline cKWRefPtr<cKWExemplarFactory> FuzzFactory(bool writeText)
{
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    factory->SetWriteText(writeText);
    return factory;
}

// The exemplar read from the record, or null when the reader refuses it.
inline cKWRefPtr<cKWExemplar> FuzzRead(const cBytes& record)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(kFuzzKey);
    cKWRefPtr<cTestRecord> input(new cTestRecord(kFuzzKey, nullptr, true, record));
    if (!FuzzFactory(false)->ReadExemplar(exemplar, input))
        exemplar.Reset();
    return exemplar;
}

// The record the exemplar writes in the form; empty when the writer refuses.
inline cBytes FuzzWrite(cIKWExemplar* exemplar, bool text)
{
    cKWRefPtr<cTestRecord> output(new cTestRecord(kFuzzKey, nullptr, true));
    return FuzzFactory(text)->WriteExemplar(exemplar, output) ? output->bytes : cBytes();
}

// Each local property as text. An empty array reads back from the text form as a zero of its
// element type, so both are told alike.
inline std::string FuzzDescribe(const cIKWExemplar* exemplar)
{
    std::string text;
    exemplar->GetPropertySet()->EnumProperties(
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

// A string whose second byte is zero: a record's 8-bit text of that shape reads as 16-bit text,
// so such a string cannot come back from the binary form as it was.
inline bool FuzzHasTextTakenAsWide(const cIKWExemplar* exemplar)
{
    bool found = false;
    exemplar->GetPropertySet()->EnumProperties(
        [](cIKWProperty* property, void* context)
        {
            const cIKWProperty* stored = property;
            const cKWVariant& value = *stored->GetPropertyValue();
            if (value.GetType() == cKWVariant::kTypeString && value.GetCount() > 1 &&
                value.GetCharArray()[1] == 0)
                *static_cast<bool*>(context) = true;
        },
        &found);
    return found;
}

// Whatever was read survives a trip through the binary form, and through the text form when
// the writer takes it; text read and written again is the same text.
inline void FuzzRoundTrips(cIKWExemplar* exemplar)
{
    if (FuzzHasTextTakenAsWide(exemplar))
        return;
    const std::string description = FuzzDescribe(exemplar);
    const cBytes binary = FuzzWrite(exemplar, false);
    FuzzCheck(!binary.empty());
    cKWRefPtr<cKWExemplar> fromBinary = FuzzRead(binary);
    FuzzCheck(fromBinary && FuzzDescribe(fromBinary) == description);
    FuzzCheck(FuzzWrite(fromBinary, false) == binary);

    const cBytes text = FuzzWrite(exemplar, true);
    if (text.empty())
        return;
    cKWRefPtr<cKWExemplar> fromText = FuzzRead(text);
    FuzzCheck(fromText && FuzzDescribe(fromText) == description);
    const cBytes again = FuzzWrite(fromText, true);
    cKWRefPtr<cKWExemplar> fromAgain = FuzzRead(again);
    FuzzCheck(fromAgain && FuzzWrite(fromAgain, true) == again);
}

// An exemplar with a value of every type that the text form carries.
inline cKWRefPtr<cKWExemplar> FuzzSampleExemplar()
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(kFuzzKey);
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    const auto add = [set](Uint32 id, const cKWVariant& value)
    { set->AddPropertyValue(id, &value, false); };
    const bool flags[] = {true, false};
    const Sint8 bytes[] = {-1, 5};
    const Uint16 halves[] = {1, 0xffff};
    const Sint32 words[] = {-7, 7};
    const Uint64 wides[] = {0x0123456789abcdefull, 2};
    const Float32 floats[] = {1.5f, 0.1f, -2.0f};
    cKWVariant value;
    add(1, cKWVariant(true));
    add(2, cKWVariant(Uint32(42)));
    add(3, cKWVariant(Sint32(-42)));
    add(4, cKWVariant(Uint64(0x100000002ull)));
    add(5, cKWVariant(Sint64(-3)));
    add(6, cKWVariant(2.5f));
    add(7, cKWVariant("Oak tree"));
    value.SetSint16(-2);
    add(8, value);
    value.SetUint8(0xfe);
    add(9, value);
    value.SetBoolArray(flags, 2);
    add(0x11, value);
    value.SetSint8Array(bytes, 2);
    add(0x12, value);
    value.SetUint16Array(halves, 2);
    add(0x13, value);
    value.SetSint32Array(words, 2);
    add(0x14, value);
    value.SetUint64Array(wides, 2);
    add(0x15, value);
    value.SetFloat32Array(floats, 3);
    add(0x16, value);
    value.SetUint32Array(nullptr, 0);
    add(0x17, value);
    return exemplar;
}
