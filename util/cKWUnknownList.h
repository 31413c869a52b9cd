/*
 * Joins the counting base and the list interface in one object. Both bring a cIKWUnknown of their
 * own, so the AddRef and Release overrides make calls through either side reach the same count.
 */
#pragma once

#include "util/cIKWUnknownList.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXHeapAllocated.h"

#include <deque>

// The framework's list of object references.
class cKWUnknownList : public cKWRefCount, public cIKWUnknownList, public cPXHeapAllocated
{
public:
    cKWUnknownList() = default;
    cKWUnknownList(const cKWUnknownList&) = delete;
    cKWUnknownList& operator=(const cKWUnknownList&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Add(cIKWUnknown* object) override;
    bool PopFirst(Uint32 iid, void** out) override;
    Uint32 GetCount() const override;
    cIKWUnknown* GetAt(Uint32 index) const override;
    void Clear() override;
    bool CopyFrom(const cIKWUnknownList* other) override;

private:
    // A deque lets PopFirst take the front entry without moving the ones behind it.
    std::deque<cKWRefPtr<cIKWUnknown>> mEntries;
};
