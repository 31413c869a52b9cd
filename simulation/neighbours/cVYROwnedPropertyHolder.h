#pragma once

#include "resdb/cKWPropertyHolder.h"

// A property set that lives inside its owner and counts with it: asked for another interface
// than its own, it answers as the owner.
class cVYROwnedPropertyHolder final : public cKWPropertyHolder
{
public:
    explicit cVYROwnedPropertyHolder(cIKWUnknown& owner) : mOwner(owner) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return iid == kKWPropertyHolderIID ? cKWPropertyHolder::QueryInterface(iid, out)
                                           : mOwner.QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return mOwner.AddRef(); }
    Uint32 Release() override { return mOwner.Release(); }

private:
    cIKWUnknown& mOwner;
};
