#pragma once

#include "framework/cIKWMessageTarget.h"

// The message-target face of an object that answers messages itself: it shares the owner's
// reference count and interfaces.
template <class tOwner>
class cVYRMessageTargetOf final : public cIKWMessageTarget
{
public:
    explicit cVYRMessageTargetOf(tOwner& owner) : mOwner(owner) {}
    bool QueryInterface(Uint32 iid, void** out) override { return mOwner.QueryInterface(iid, out); }
    Uint32 AddRef() override { return mOwner.AddRef(); }
    Uint32 Release() override { return mOwner.Release(); }
    bool DoMessage(cIKWMessage* message) override { return mOwner.DoMessage(message); }

private:
    tOwner& mOwner;
};
