#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKWPersistResourceKeyFilterIID = 0x8865cd89;

// Chooses the keys that an enumeration of segments, caches or the resource manager passes on.
// Enumerations borrow the filter for the one call and take no reference, so a filter may live on
// the stack.
class cIKWPersistResourceKeyFilter : public cIKWUnknown
{
public:
    virtual bool Accepts(const cKWPersistResourceKey& key) const = 0;
};
