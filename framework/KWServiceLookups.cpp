#include "framework/KWServiceLookups.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"

cIKWLanguageManager* KWGetCachedLanguageManager()
{
    return KWGetCachedService<cIKWLanguageManager, kKWLanguageManagerSysServiceID,
                              kKWLanguageManagerIID>();
}
