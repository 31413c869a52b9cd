#pragma once

#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "util/cKWRefCount.h"
#include "util/cPXHeapAllocated.h"

// Accepts the keys of one type and group, whatever their instance. Counted on the heap, or a
// plain local object for one enumeration.
class cKWTypeGroupKeyFilter : public cKWRefCount,
                              public cIKWPersistResourceKeyFilter,
                              public cPXHeapAllocated
{
public:
    cKWTypeGroupKeyFilter(Uint32 type, Uint32 group) : mType(type), mGroup(group) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    bool Accepts(const cKWPersistResourceKey& key) const override
    {
        return key.type == mType && key.group == mGroup;
    }

private:
    Uint32 mType;
    Uint32 mGroup;
};
