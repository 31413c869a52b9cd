#pragma once

#include "util/cIKWUnknown.h"

// The plain reference-count base of small framework objects: a count that starts at 0 and an
// object destroyed by the Release that would take it below 1.
class cKWRefCount : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    virtual ~cKWRefCount() = default;

    // Lowers the count without ever destroying the object.
    virtual Uint32 RemoveRef();
    virtual Uint32 GetRefCount() const;

protected:
    Uint32 mRefCount = 0;
};

// The reference-count base without QueryInterface, used as a secondary base that an owner
// forwards to.
class cPXRefCounted
{
public:
    virtual ~cPXRefCounted() = default;
    virtual Uint32 Release();
    virtual Uint32 AddRef();
    virtual Uint32 RemoveRef();
    virtual Uint32 GetRefCount() const;

protected:
    Uint32 mRefCount = 0;
};
