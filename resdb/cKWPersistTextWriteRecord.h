#pragma once

#include "resdb/cKWPersistWriteRecordBase.h"

class cIKWPersistResource;

// A readable listing of what a resource would store: its key, its dependent resources, its
// object table and every object's fields by name, embedded objects indented. Labels go through
// the stream's WriteChars and values through its typed writes, so a text write stream renders
// the numbers.
class cKWPersistTextWriteRecord final : public cKWPersistWriteRecordBase
{
public:
    cKWPersistTextWriteRecord() = default;

    static cIKWUnknown* Create();

    // Writes nothing when no collector can be made.
    void WriteResource(cIKWPersistSerializableReferent* resource, cIKWWriteStream* stream) override;
    KW_PERSIST_WRITE_RECORD_ELEMENTS

private:
    ~cKWPersistTextWriteRecord() override = default;

    // The line head "      <label> <name> = " of a field.
    bool _Field(const char* label, const char* name);
    void _Chars(const char* text);
    void _Hex(Uint32 value);
    void _Key(cIKWPersistResource* resource);
    void _TypeName(cIKWPersistSerializable* object);
    template <typename T, typename W>
    void _Value(const char* label, const char* name, T value, W write);
    template <typename T, typename W>
    void _Array(const char* label, const char* name, const T* data, Uint32 count, W write);
};
