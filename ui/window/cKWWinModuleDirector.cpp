#include "ui/window/cKWWinModuleDirector.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/controls/KWWinText.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "ui/window/KWWinGen.h"
#include "ui/winmgr/cKWWinMgrDirector.h"
#include "ui/winmgr/cKWWinMgrW32.h"
#include "util/cKWRefPtr.h"

cKWWinModuleDirector::cKWWinModuleDirector()
{
    // Waits for ui/: the window classes, the window builder and the input-method classes as
    // they are built.
    RegisterClass(kPXWinKeyAcceleratorCID, cPXWinKeyAccelerator::Create);
    RegisterClass(kKWWinTextCID, KWWinText::Create);
    RegisterClass(kKWWinBMPCID, KWWinBMP::Create);
    RegisterClass(kKWWinBtnCID, KWWinBtn::Create);
    RegisterClass(kKWWinGenCID, KWWinGen::Create);
    RegisterClass(kKWWinFlatRectCID, KWWinFlatRect::Create);
    AddDirector(KWGetWinMgrDirector());
}

bool cKWWinModuleDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    if (!com || !frameWork)
        return true;
    // A class not registered yet is skipped.
    for (Uint32 classId : {kKWWinMgrW32CID, kKWWinBuilderServiceID})
    {
        cKWRefPtr<cIKWSystemService> service;
        if (com->GetClassObject(classId, kKWSystemServiceIID, service.AsPPVoid()))
            frameWork->AddSystemService(service.get());
    }
    return true;
}

cKWWinModuleDirector* GetWinModuleDirector()
{
    static cKWWinModuleDirector director;
    return &director;
}
