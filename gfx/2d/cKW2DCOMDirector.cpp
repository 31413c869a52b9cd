#include "gfx/2d/cKW2DCOMDirector.h"

#include "gfx/2d/cKWBitmap.h"

cKW2DCOMDirector::cKW2DCOMDirector()
{
    // Waits for gfx/2d/: the draw context (0x0ae6320e), the 2D graphics service (0xab2ea3aa),
    // the context bitmap (0xab300b20) and the text renderer (0x8b3255f9) register first, in
    // this order.
    RegisterClass(kKWBitmapCID, cKWBitmap::Create);
}

bool cKW2DCOMDirector::OnStart(cIKWCOM*)
{
    // Waits for gfx/2d/: make the 2D graphics service (0xab2ea3aa) through the object factory
    // and add it to the framework's services.
    return true;
}

cKW2DCOMDirector* KWGet2DCOMDirector()
{
    static cKW2DCOMDirector director;
    return &director;
}
