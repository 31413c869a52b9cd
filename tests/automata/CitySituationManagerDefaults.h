#pragma once

#include "automata/cIVYRCitySituationManager.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cCitySituationManagerDefaults : public cIVYRCitySituationManager
{
public:
    bool IsCountingDown() const override { return false; }
    bool GetShowOfferMarkers() const override { return true; }
    void SetShowOfferMarkers(bool) override {}
    void ResetSuccessCounts() override {}
    bool StartForKinds(const std::vector<Uint32>&, bool, bool) override { return false; }
    // Says yes although StartForKinds says no, so a caller that asks here first may still fail to
    // start.
    bool CanDriveKinds(const std::vector<Uint32>&) override { return true; }
    void DriveAutomaton(cIVYRAutomaton*, bool /*countdown*/, cIKWMessageTarget*) override {}
    cIVYROccupant* GetCurrentTarget() const override { return nullptr; }
};
