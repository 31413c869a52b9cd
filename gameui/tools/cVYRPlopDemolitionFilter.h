#pragma once

#include "city/cVYROccupantFilter.h"

// What the plop tool's clearing of a lot's cells may take: everything but power poles and
// power lines, which the new lot keeps standing.
class cVYRPlopDemolitionFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantTypeIncluded(Uint32 type) override;

private:
    ~cVYRPlopDemolitionFilter() override = default;
};
