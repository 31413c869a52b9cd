#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWPersistReadRecord;
class cIKWPersistWriteRecord;
struct cKWPersistTypeInfo;

constexpr Uint32 kKWPersistSerializableIID = 0x5b0aaa74;

// An object that writes and reads its fields through a serialisation record, one call per
// element. Write may run several times per write of its resource and must make the same
// reference calls in the same order each time.
class cIKWPersistSerializable : public cIKWUnknown
{
public:
    // Reads the fields in the order Write wrote them.
    virtual bool Read(cIKWPersistReadRecord* record) = 0;
    // The object's type info, kept alive by the reference the holder receives.
    virtual const cKWPersistTypeInfo* GetTypeInfo(cKWRefPtr<cIKWUnknown>& holder) = 0;
    virtual bool Write(cIKWPersistWriteRecord* record) = 0;
};
