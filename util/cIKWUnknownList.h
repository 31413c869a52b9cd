#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWUnknownListIID = 0x0000012E;

// An ordered list of object references: every entry holds one reference of its own.
class cIKWUnknownList : public cIKWUnknown
{
public:
    // Appends the object with a reference; false for null.
    virtual bool Add(cIKWUnknown* object) = 0;
    // Queries the first entry for the interface; when it answers, the entry leaves the list and
    // out holds the reference of the query. False when the list is empty or the entry does not
    // answer (the entry then stays).
    virtual bool PopFirst(Uint32 iid, void** out) = 0;
    virtual Uint32 GetCount() const = 0;
    // A borrowed pointer to the entry, null past the end.
    virtual cIKWUnknown* GetAt(Uint32 index) const = 0;
    // Releases every entry.
    virtual void Clear() = 0;
    // Makes this list hold every entry of the other, in its order; false for null.
    virtual bool CopyFrom(const cIKWUnknownList* other) = 0;
};
