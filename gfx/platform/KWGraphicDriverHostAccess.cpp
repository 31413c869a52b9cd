/*
 * Gives driver code short ways to the graphics system's driver host, its current driver and the 2D
 * graphics service.
 */
#include "gfx/platform/KWGraphicDriverHostAccess.h"

#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"

cKWRefPtr<cIKWGraphicDriverHost> KWGetGraphicDriverHost()
{
    cKWRefPtr<cIKWGraphicDriverHost> host;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        KWQuery(system, kKWGraphicDriverHostIID, host.AsOutParam());
    return host;
}

cIKWGDriver* KWGetCurrentGraphicDriver()
{
    const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost();
    // The host reference ends with this function, so the caller gets a bare pointer that keeps
    // nothing alive.
    return host ? host->GetDriver() : nullptr;
}

cIKW2DGraphicsService* KWGet2DGraphicsServiceForDrivers()
{
    return KWGetCachedService<cIKW2DGraphicsService, kKW2DGraphics_SystemServiceID,
                              kKW2DGraphicsServiceIID>();
}
