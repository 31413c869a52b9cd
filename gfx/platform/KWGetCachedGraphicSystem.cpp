/*
 * Fetches the graphics system through the cached-service lookup, by service and interface id.
 */
#include "gfx/platform/cIKWGraphicSystem.h"

#include "framework/KWSystemServices.h"

cIKWGraphicSystem* KWGetCachedGraphicSystem()
{
    return KWGetCachedService<cIKWGraphicSystem, kKWGraphicSystem_SystemServiceID,
                              kKWGraphicSystemIID>();
}
