#pragma once

#include "resdb/cKWPersistWriteRecordBase.h"

// The binary writer of serialised resources: a collection pass numbers the objects and finds
// the dependent resources, then the tables and every object's body are written. A referent the
// collection did not see is written with the index kNotFound.
class cKWPersistWriteRecord final : public cKWPersistWriteRecordBase
{
public:
    cKWPersistWriteRecord() = default;

    static cIKWUnknown* Create();

    // Writes nothing when no collector can be made.
    void WriteResource(cIKWPersistSerializableReferent* resource, cIKWWriteStream* stream) override;
    KW_PERSIST_WRITE_RECORD_ELEMENTS

private:
    ~cKWPersistWriteRecord() override = default;
};
