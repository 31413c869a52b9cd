/*
 * Selects resource keys by comparing their type alone, ignoring group and instance. The type is
 * fixed at construction.
 */
#pragma once

#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "util/cKWRefCount.h"
#include "util/cPXHeapAllocated.h"

// Accepts the keys of one type; the listings by type use it.
class cKWTypeKeyFilter : public cKWRefCount,
                         public cIKWPersistResourceKeyFilter,
                         public cPXHeapAllocated
{
public:
    explicit cKWTypeKeyFilter(Uint32 type) : mType(type) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both counting methods forward to cKWRefCount, so references taken through either base land
    // in one count.
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    bool Accepts(const cKWPersistResourceKey& key) const override { return key.type == mType; }

private:
    Uint32 mType;
};
