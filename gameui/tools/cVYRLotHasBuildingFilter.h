#pragma once

#include "city/cVYRLotConfigurationFilter.h"

class cIVYRLotConfigurationManager;

// The lots that hold one building, directly or through a family of it.
class cVYRLotHasBuildingFilter final : public cVYRLotConfigurationFilter
{
public:
    explicit cVYRLotHasBuildingFilter(Uint32 buildingId);

    bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) override;

private:
    ~cVYRLotHasBuildingFilter() override = default;

    Uint32 mBuildingId;
    cIVYRLotConfigurationManager* mpLots;
};
