#pragma once

#include "advisors/cVYRAdvisor.h"

constexpr Uint32 kVYRRewardAdviceCID = 0xaa371c32;

// The base of the advisors that publish city figures: it keeps the figures fresh after city
// changes and re-judges reward advice when buildings and ordinances change.
class cVYRAdvisorBase : public cVYRAdvisor
{
public:
    cVYRAdvisorBase();
    ~cVYRAdvisorBase() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool RefreshVariables() override;
    // Publishes the advisor's figures into the scripts' "game" table.
    virtual bool UpdateVariables() { return true; }

    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool Update() override;
    bool DoMessage(cIKWMessage* message) override;

    bool AreVariablesDirty() const { return mbVariablesDirty; }
    bool IsCityRegistered() const { return mbCityRegistered; }

protected:
    void SetVariablesDirty(bool dirty) { mbVariablesDirty = dirty; }
    // Bits of deferred work the concrete advisor keeps; the base only stores them.
    Uint32 mPendingWork = 0;

private:
    void _RegisterCity(bool add);
    void _OnOccupant(cIKWMessage* message);

    bool mbVariablesDirty = true;
    bool mbCityRegistered = false;
};
