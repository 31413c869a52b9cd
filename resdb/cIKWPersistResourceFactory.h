#pragma once

#include "util/cIKWUnknown.h"

class cIKWDBRecord;
class cIKWDBTypedRecord;
class cIKWPersistResource;

constexpr Uint32 kKWPersistResourceFactoryIID = 0xa56b8f17;

// The maker of one kind of resource, registered with the resource manager for the resource types
// it serves: it creates empty resources, fills them from records and writes them back. The two
// hints pass through the manager unchanged from its caller; their meaning is the factory's.
class cIKWPersistResourceFactory : public cIKWUnknown
{
public:
    // A new resource filled from the record and keyed by it, in the asked interface.
    virtual bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out, Uint32 hint1,
                                Uint32 hint2) = 0;
    virtual bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1,
                                Uint32 hint2) = 0;
    virtual bool Read(cIKWPersistResource* resource, cIKWDBRecord* record) = 0;
    virtual bool Write(cIKWPersistResource* resource, cIKWDBRecord* record) = 0;
    virtual bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out) = 0;
    // An empty resource of the type; false for a type the factory does not serve.
    virtual bool CreateInstance(Uint32 type, Uint32 iid, void** out) = 0;
    virtual bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) = 0;
    // False from a factory that cannot write.
    virtual bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) = 0;
};
