/*
 * Maps two class IDs to their Create functions in the constructor, which the first
 * KWGetWinMgrDirector call runs.
 */
#include "ui/winmgr/cKWWinMgrDirector.h"

#include "ui/ime/cKWIMEServerWin32.h"
#include "ui/winmgr/cKWWinMgrW32.h"

cKWWinMgrDirector::cKWWinMgrDirector()
{
    RegisterClass(kKWWinMgrW32CID, cKWWinMgrW32::Create);
    RegisterClass(kKWIMEServerWin32ClassID, cKWIMEServerWin32::Create);
}

cKWWinMgrDirector* KWGetWinMgrDirector()
{
    static cKWWinMgrDirector director;
    return &director;
}
