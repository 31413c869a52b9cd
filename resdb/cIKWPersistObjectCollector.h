#pragma once

#include "resdb/cIKWPersistWriteRecord.h"

constexpr Uint32 kKWPersistObjectCollectorIID = 0x9b194c66;
constexpr Uint32 kKWPersistObjectCollectorCID = 0xbb194c78;

// The first pass of a write: a write record that ignores plain values and follows embedded
// objects and references, numbering the objects of the resource (the resource first, then in
// order of discovery) and listing the other resources they refer to. The getters add no
// reference and check no range.
class cIKWPersistObjectCollector : public cIKWPersistWriteRecord
{
public:
    static constexpr Uint32 kNotFound = 0xFFFFFFFF;

    // Releases the resource and empties both tables; the stream is kept.
    virtual void Clear() = 0;
    virtual cIKWPersistSerializableReferent* GetResource() = 0;
    virtual Uint32 GetObjectCount() = 0;
    virtual cIKWPersistSerializableReferent* GetObject(Uint32 index) = 0;
    virtual Uint32 FindObject(cIKWPersistSerializableReferent* referent) = 0;
    virtual Uint32 GetDependentCount() = 0;
    virtual cIKWPersistSerializableReferent* GetDependent(Uint32 index) = 0;
    virtual Uint32 FindDependent(cIKWPersistSerializableReferent* resource) = 0;
};
