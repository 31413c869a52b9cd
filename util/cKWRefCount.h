#pragma once

#include "util/cIKWUnknown.h"

#include <type_traits>

// The reference count of an object implementing the interface tInterface: it starts at 0, and
// the Release that would take it below 1 leaves it at 0 and destroys the object when mbHeap is
// set (an object made for counting); one on the stack or inside another never destroys itself.
// A copy starts with a count of its own and is not heap-made, as a by-value copy of a heap
// object must not delete itself; assignment keeps both.
template <class tInterface, class tCount = Uint32>
class cKWRefCountOf : public tInterface
{
    static_assert(std::has_virtual_destructor_v<tInterface>,
                  "Release destroys the object through its interface");

public:
    cKWRefCountOf() = default;
    cKWRefCountOf(const cKWRefCountOf&) : tInterface() {}
    cKWRefCountOf& operator=(const cKWRefCountOf&) { return *this; }

    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        mRefCount = 0;
        if (mbHeap)
            delete this;
        return 0;
    }

protected:
    tCount mRefCount = 0;
    bool mbHeap = false;
};

// The plain reference-count base of small framework objects, always destroyed by the Release
// that would take the count below 1, copies included.
class cKWRefCount : public cKWRefCountOf<cIKWUnknown>
{
public:
    cKWRefCount() { mbHeap = true; }
    cKWRefCount(const cKWRefCount&) : cKWRefCount() {}
    cKWRefCount& operator=(const cKWRefCount&) = default;
    virtual ~cKWRefCount() = default;

    bool QueryInterface(Uint32 iid, void** out) override;

    // Lowers the count without ever destroying the object.
    virtual Uint32 RemoveRef();
    virtual Uint32 GetRefCount() const;
};

// The reference-count base without QueryInterface, used as a secondary base that an owner
// forwards to.
class cPXRefCounted
{
public:
    cPXRefCounted() = default;
    // A copy has a count of its own; assignment keeps the target's.
    cPXRefCounted(const cPXRefCounted&) {}
    cPXRefCounted& operator=(const cPXRefCounted&) { return *this; }
    virtual ~cPXRefCounted() = default;
    virtual Uint32 Release();
    virtual Uint32 AddRef();
    virtual Uint32 RemoveRef();
    virtual Uint32 GetRefCount() const;

protected:
    Uint32 mRefCount = 0;
};
