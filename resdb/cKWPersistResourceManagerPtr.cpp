#include "resdb/cKWPersistResourceManagerPtr.h"

bool GetResourceManagerService(cKWRefPtr<cIKWPersistResourceManager>& out)
{
    return KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                              out);
}
