#pragma once

// What the exemplar reader targets and their seeds share: records over bytes, a sample exemplar
// with every type of both forms, and the round trips that whatever reads must survive.

#include "fuzz/PropertySetFuzzing.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cKWVariant.h"

#include <cstdlib>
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

inline std::string FuzzDescribe(const cIKWExemplar* exemplar)
{
    return FuzzDescribe(exemplar->GetPropertySet());
}

// Whatever was read survives a trip through the binary form, and through the text form when
// the writer takes it; text read and written again is the same text.
inline void FuzzRoundTrips(cIKWExemplar* exemplar)
{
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
