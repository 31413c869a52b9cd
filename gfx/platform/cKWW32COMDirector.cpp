/*
 * Registers the creation functions of the graphics system and canvas classes when the shared
 * director is constructed on first use.
 */
#include "gfx/platform/cKWW32COMDirector.h"

#include "gfx/platform/cKWCanvasW32.h"
#include "gfx/platform/cKWGraphicSystemW32.h"

cKWW32COMDirector::cKWW32COMDirector()
{
    RegisterClass(kKWCLSIDGraphicSystemW32, cKWGraphicSystemW32::Create);
    RegisterClass(kKWCLSIDCanvasW32, cKWCanvasW32::Create);
}

cKWW32COMDirector* KWGetW32COMDirector()
{
    static cKWW32COMDirector director;
    return &director;
}
