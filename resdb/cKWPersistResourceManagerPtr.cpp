#include "resdb/cKWPersistResourceManagerPtr.h"

bool GetResourceManagerService(cKWRefPtr<cIKWPersistResourceManager>& out)
{
    return KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                              out);
}

cIKWPersistResourceManager* KWGetCachedResourceManager()
{
    return KWGetCachedService<cIKWPersistResourceManager, kKWPersistResourceManagerServiceID,
                              kKWPersistResourceManagerIID>();
}
