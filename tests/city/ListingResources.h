#pragma once

// A resource manager that lists the exemplars a test added, as a segment would.

#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResourceKeyList.h"

#include <vector>

class cListingResources : public cKWPersistResourceManager
{
public:
    Uint32 GetResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) override
    {
        if (!list)
            return 0;
        if (!*list)
        {
            *list = new cKWResourceKeyList();
            (*list)->AddRef();
        }
        Uint32 count = 0;
        for (const cKWPersistResourceKey& key : keys)
            if (key.type == type && (*list)->AddKey(key))
                ++count;
        return count;
    }
    std::vector<cKWPersistResourceKey> keys;
};
