/*
 * Registers the creation functions of the 2D module's classes by class id and, on start, makes the
 * graphics service through the given object factory and hands it to the framework. Registration
 * happens in the constructor, so the classes are known before OnStart asks for one.
 */
#include "gfx/2d/cKW2DCOMDirector.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/2d/cKW2DDrawContext.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/2d/cKWContextBitmap.h"
#include "gfx/2d/cKWTextRenderer.h"
#include "util/cKWRefPtr.h"

cKW2DCOMDirector::cKW2DCOMDirector()
{
    RegisterClass(kKW2DDrawContextCID, cKW2DDrawContext::Create);
    RegisterClass(kKW2DGraphicsServiceCID, cKW2DGraphicsService::Create);
    RegisterClass(kKWContextBitmapCID, cKWContextBitmap::Create);
    RegisterClass(kKWTextRendererCID, cKWTextRenderer::Create);
    RegisterClass(kKWBitmapCID, cKWBitmap::Create);
}

bool cKW2DCOMDirector::OnStart(cIKWCOM* com)
{
    cKWRefPtr<cIKWSystemService> service;
    if (com)
        com->GetClassObject(kKW2DGraphicsServiceCID, kKWSystemServiceIID, service.AsPPVoid());
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddSystemService(service);
    return true;
}

cKW2DCOMDirector* KWGet2DCOMDirector()
{
    // Constructed once, on first use, so it doesn't depend on the initialisation order of other
    // static objects.
    static cKW2DCOMDirector director;
    return &director;
}
