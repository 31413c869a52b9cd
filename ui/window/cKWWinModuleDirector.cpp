#include "ui/window/cKWWinModuleDirector.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "util/cKWRefPtr.h"

namespace
{

constexpr Uint32 kWinModuleWindowManagerCID = 0x84174448;

} // namespace

cKWWinModuleDirector::cKWWinModuleDirector()
{
    // Waits for ui/: the window manager module's director as a child, and the window classes,
    // the window builder and the input-method classes as they are built.
    RegisterClass(kPXWinKeyAcceleratorCID, cPXWinKeyAccelerator::Create);
}

bool cKWWinModuleDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    if (!com || !frameWork)
        return true;
    // A class not registered yet is skipped.
    for (Uint32 classId : {kWinModuleWindowManagerCID, kKWWinBuilderServiceID})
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
