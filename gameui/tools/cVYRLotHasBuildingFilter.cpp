/*
 * Accepts a lot configuration when the lot configuration manager finds in it a building object for
 * the one id given at construction.
 */
#include "gameui/tools/cVYRLotHasBuildingFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"

cVYRLotHasBuildingFilter::cVYRLotHasBuildingFilter(Uint32 buildingId)
    : mBuildingId(buildingId), mpLots(VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
                                   kVYRSubsystemLotConfigurationManager))
{
}

bool cVYRLotHasBuildingFilter::IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration)
{
    cVYRLotObject* object = nullptr;
    // A missing manager or null configuration is refused; the object found is dropped.
    return mpLots && configuration &&
           mpLots->FindBuildingObjectForBuilding(configuration, mBuildingId, object);
}
