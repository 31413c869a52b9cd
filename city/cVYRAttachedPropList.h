#pragma once

#include "city/cIVYROccupant.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYROccupant;

// The props attached to a host occupant, kept in the host's property set under
// kVYRAttachedPropsProperty; each prop is held by a reference.
class cVYRAttachedPropList : public cKWRefCount
{
public:
    // The host's list without a new reference; null when it has none.
    static cVYRAttachedPropList* Find(cIVYROccupant* host);
    // The host's list, added to its property set when missing; null when that fails.
    static cVYRAttachedPropList* FindOrAdd(cIVYROccupant* host);
    static void Remove(cIVYROccupant* host);

    bool Contains(const cIVYROccupant* prop) const;
    // Unless already present.
    void Add(cIVYROccupant* prop);
    // False when the prop was not in the list.
    bool Erase(const cIVYROccupant* prop);
    const std::vector<cKWRefPtr<cIVYROccupant>>& GetProps() const { return mProps; }

private:
    std::vector<cKWRefPtr<cIVYROccupant>> mProps;
};
