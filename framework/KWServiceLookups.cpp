/*
 * Each getter passes its service id and interface id as template arguments to KWGetCachedService.
 * The pointer comes without a reference, so callers must not release it.
 */
#include "framework/KWServiceLookups.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/winmgr/cIKWWinMgr.h"

cIKWLanguageManager* KWGetCachedLanguageManager()
{
    return KWGetCachedService<cIKWLanguageManager, kKWLanguageManagerSysServiceID,
                              kKWLanguageManagerIID>();
}

cIKWWinMgr* KWGetCachedWinManager()
{
    return KWGetCachedService<cIKWWinMgr, kKWWinMgrDefaultSysServiceID, kKWWinMgrIID>();
}

cIKWWinBuilder* KWGetCachedWindowBuilder()
{
    return KWGetCachedService<cIKWWinBuilder, kKWWinBuilderServiceID, kKWWinBuilderIID>();
}
