/*
 * Registers the creators of the font manager, font and glyph renderer classes when the director is
 * constructed, and on start hands the font manager to the framework as a system service.
 */
#include "ui/fonts/cKWFontDirector.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/cKWRefPtr.h"

cKWFontDirector::cKWFontDirector()
{
    RegisterClass(kKWFontManagerSysServiceID, cKWFontManager::Create);
    RegisterClass(kKWCLSIDFont, cKWFont::Create);
    RegisterClass(kKWCLSIDGlyphRenderer, cKWGlyphRenderer::Create);
}

bool cKWFontDirector::OnStart(cIKWCOM* com)
{
    cKWRefPtr<cIKWSystemService> service;
    cKWFrameWork* frameWork = KWFrameWork();
    // A null com, no framework or a failed class lookup only skips the adding; start still reports
    // true.
    if (com && frameWork &&
        com->GetClassObject(kKWFontManagerSysServiceID, kKWSystemServiceIID, service.AsPPVoid()))
        frameWork->AddSystemService(service.get());
    return true;
}

cKWFontDirector* KWGetFontDirector()
{
    static cKWFontDirector director;
    return &director;
}
