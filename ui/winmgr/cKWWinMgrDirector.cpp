#include "ui/winmgr/cKWWinMgrDirector.h"

#include "ui/winmgr/cKWWinMgrW32.h"

cKWWinMgrDirector::cKWWinMgrDirector()
{
    RegisterClass(kKWWinMgrW32CID, cKWWinMgrW32::Create);
    // Waits for ui/ime/: cKWIMEServerWin32, the input-method window's class (0x2ac4516b).
}

cKWWinMgrDirector* KWGetWinMgrDirector()
{
    static cKWWinMgrDirector director;
    return &director;
}
