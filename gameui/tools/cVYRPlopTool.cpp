#include "gameui/tools/cVYRPlopTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"

cVYRPlopTool::cVYRPlopTool(Uint32 mode, Uint32 lotConfigurationId, Uint32 buildingId,
                           bool includeHidden)
    : mMode(mode), mLotConfigurationId(lotConfigurationId), mBuildingId(buildingId),
      mbIncludeHidden(includeHidden)
{
    mControlId = kVYRPlopToolID;
}

cVYRPlopTool::~cVYRPlopTool() = default;

cIVYRLotConfiguration* cVYRPlopTool::_LotConfiguration() const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    return lots && mLotConfigurationId ? lots->GetLotConfiguration(mLotConfigurationId) : nullptr;
}
