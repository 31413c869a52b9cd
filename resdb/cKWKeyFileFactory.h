#pragma once

#include "resdb/cIKWKeyFile.h"
#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of resources kept in key files: a resource of a type is made by the class of the
// same id, and reads and writes its values through a key file over the record.
class cKWKeyFileFactory final : public cKWPersistResourceFactoryBase
{
public:
    cKWKeyFileFactory() = default;

    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    // True only when the resource saved its values and the key file was written whole.
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

    // The record's first 32-bit value; 0 when it cannot be read.
    static Uint32 ReadMagic(cIKWDBTypedRecord* record);

private:
    ~cKWKeyFileFactory() override = default;
};
