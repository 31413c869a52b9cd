#pragma once

#include "city/cVYRLotConfigurationFilter.h"

class cIVYRBuildingDevelopmentSimulator;
class cIVYRLotConfigurationManager;

// The lots the "Lot Plop" list offers: those whose buildings are not marked hidden, or all of
// them with include-hidden.
class cVYRPlopLotFilter final : public cVYRLotConfigurationFilter
{
public:
    // The building exemplars' Bool property that hides their lots from the list.
    static constexpr Uint32 kHiddenProperty = 0x2781283f;

    explicit cVYRPlopLotFilter(bool includeHidden);

    bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) override;

private:
    ~cVYRPlopLotFilter() override = default;

    bool mbIncludeHidden;
    // The city's, not referenced: the filter lives only while the tool enumerates.
    cIVYRLotConfigurationManager* mpLots;
    cIVYRBuildingDevelopmentSimulator* mpBuildings;
};
