/*
 * Goes from the cached city terrain to its view and then to one decal list, querying each object
 * for the interface needed; a missing object at either step leaves the result empty.
 */
#include "city/VYRTerrainDecalLayers.h"

#include "city/VYRCityGlobals.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"

cKWRefPtr<cIVYRDecalShadowList> VYRGetTerrainDecalLayer(Uint32 index)
{
    cKWRefPtr<cIVYRDecalShadowList> layer;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cKWRefPtr<cITRNTerrainView> view;
    // Only the queried references are held; the raw object pointers are not released here.
    if (cIKWUnknown* object = terrain ? terrain->GetViewInterface() : nullptr)
        object->QueryInterface(kTRNTerrainViewIID, view.AsPPVoid());
    if (cIKWUnknown* list = view ? view->GetDecalList(index) : nullptr)
        list->QueryInterface(kVYRDecalShadowListIID, layer.AsPPVoid());
    return layer;
}
