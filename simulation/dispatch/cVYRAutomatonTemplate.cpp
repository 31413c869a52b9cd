#include "automata/cVYRAutomatonTemplate.h"

#include <unordered_set>

const sVYRPlayerDriveParams* cVYRAutomatonTemplate::GetPlayerDriveParams() const
{
    // Scripts make the tree, so a loop is possible: it must not hang the lookup.
    std::unordered_set<const cVYRAutomatonTemplate*> seen;
    for (const cVYRAutomatonTemplate* t = this; t && seen.insert(t).second; t = t->mpParent)
        if (t->mpPlayerDrive)
            return t->mpPlayerDrive.get();
    return nullptr;
}
