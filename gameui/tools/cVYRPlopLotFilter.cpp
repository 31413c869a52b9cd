/*
 * Decides whether a lot configuration is offered by looking up the exemplars of the buildings its
 * building object can stand for and reading their hidden property. It excludes a lot only on
 * positive proof, so a lot whose data cannot be looked up stays in the list.
 */
#include "gameui/tools/cVYRPlopLotFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "util/cKWRefPtr.h"

#include <vector>

cVYRPlopLotFilter::cVYRPlopLotFilter(bool includeHidden)
    : mbIncludeHidden(includeHidden),
      mpLots(VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
          kVYRSubsystemLotConfigurationManager)),
      mpBuildings(VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
          kVYRSubsystemBuildingDevelopmentSimulator))
{
}

bool cVYRPlopLotFilter::IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration)
{
    if (mbIncludeHidden || !configuration)
        return true;
    const cVYRLotObject* object = configuration->GetBuildingObject();
    if (!object || !mpLots || !mpBuildings)
        return true;
    std::vector<Uint32> buildings;
    mpLots->GetObjectOccupantIds(object, buildings);
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    // One hidden building is enough to drop the lot, even if others in its family are visible. An
    // id without a key or exemplar is skipped.
    for (const Uint32 id : buildings)
    {
        cKWPersistResourceKey key;
        cKWRefPtr<cIKWExemplar> exemplar;
        if (!resources || !mpBuildings->GetBuildingKey(id, key) ||
            !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
            continue;
        bool hidden = false;
        if (GetPropertyBool(exemplar->GetPropertySet(), kHiddenProperty, hidden) && hidden)
            return false;
    }
    return true;
}
