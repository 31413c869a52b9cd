#pragma once

#include "framework/KWSystemServices.h"
#include "resdb/cIKWPersistResourceManager.h"

// Holds the resource manager service for a scope; empty when there is none.
class cKWPersistResourceManagerPtr : public cKWSysServicePtr<cIKWPersistResourceManager>
{
public:
    cKWPersistResourceManagerPtr()
        : cKWSysServicePtr(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID)
    {
    }
};

// Fills out with the resource manager; empty and false when there is none.
bool GetResourceManagerService(cKWRefPtr<cIKWPersistResourceManager>& out);
// The resource manager kept without a reference, for lookups made very often; null without one.
cIKWPersistResourceManager* KWGetCachedResourceManager();
