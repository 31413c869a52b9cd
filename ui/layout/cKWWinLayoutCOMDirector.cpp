/*
 * Registers the creators of the layout module's classes, then brings up the layout service when
 * started. The constructor has to fill the registry before OnStart asks for the service by its
 * class id.
 */
#include "ui/layout/cKWWinLayoutCOMDirector.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWWinLayoutDocument.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/layout/cKWWinLegacyElement.h"
#include "util/cKWRefPtr.h"

cKWWinLayoutCOMDirector::cKWWinLayoutCOMDirector()
{
    RegisterClass(kKWWinLayoutServiceCID, cKWWinLayoutService::Create);
    RegisterClass(kKWWinLayoutDocumentCID, cKWWinLayoutDocument::Create);
    RegisterClass(kKWWinLegacyElementCID, cKWWinLegacyElement::Create);
    RegisterClass(kKWWinCustomCID, KWWinCustom::Create);
}

bool cKWWinLayoutCOMDirector::OnStart(cIKWCOM* com)
{
    cKWRefPtr<cIKWSystemService> service;
    cKWFrameWork* frameWork = KWFrameWork();
    // The tests run left to right, so com and frameWork are checked before use and the service is
    // handed over after GetClassObject has filled it. Whichever step fails, the same message is
    // logged.
    if (!com || !frameWork ||
        !com->GetClassObject(kKWWinLayoutServiceCID, kKWSystemServiceIID, service.AsPPVoid()) ||
        !frameWork->AddSystemService(service.get()))
        KWLogError("Error: cKWWinLayoutCOMDirector::OnStart : The window layout service could "
                   "not be added (%08x)\n",
                   kKWWinLayoutServiceID);
    return true;
}

cKWWinLayoutCOMDirector* KWGetWinLayoutCOMDirector()
{
    // Built on the first call, so the classes are registered at that point; later calls return the
    // same object.
    static cKWWinLayoutCOMDirector director;
    return &director;
}
