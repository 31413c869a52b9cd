#pragma once

#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/ports/cVYRPortFront.h"

// The port developer for airports: each airport's use is its share of the office trips of the
// traffic zones it serves, and the advisors are told when one may grow.
class cVYRAirportDeveloper final
    : public cVYRPortFront<cIVYRAirportDeveloper, kVYRAirportDeveloperIID>
{
public:
    static constexpr Uint32 kDeveloperTypeID = 0xea3955c4;
    static constexpr Uint32 kGrowMessages[] = {
        kVYRMessageGrowSmallAirport1,  kVYRMessageGrowSmallAirport2, kVYRMessageGrowMediumAirport1,
        kVYRMessageGrowMediumAirport2, kVYRMessageGrowLargeAirport1, kVYRMessageGrowLargeAirport2};

    cVYRAirportDeveloper();
    ~cVYRAirportDeveloper() override;

    static cIKWUnknown* Create();
    // The grow message of the size class and level; 0 for a size class outside 1 to 3.
    static Uint32 GrowMessageFor(Uint8 sizeClass, Uint32 level);

    Uint32 GetDeveloperTypeID() override { return kDeveloperTypeID; }
    Uint32 GetPortCount(Uint32 sizeClass) override;

    bool DoMessage(cIKWMessage* message) override;
    Uint32 GetClassID() const override { return kVYRAirportDeveloperCID; }

    // The trip distribution of the month.
    void DistributeTrips() { _UpdatePortUsage(); }

private:
    void _OnInit() override;
    Uint32 _GetPortUsage(cVYRPortRecord& record) override { return record.usage; }
    void _OnPortCanGrow(cVYRPortRecord& record) override;
    void _UpdatePortUsage() override;
};
