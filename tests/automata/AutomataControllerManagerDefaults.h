/*
 * Answers part of the controller manager interface with constants and keeps no state: lookups
 * yield null and attaching or removing reports false.
 */
#pragma once

#include "automata/cIVYRAutomataControllerManager.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cAutomataControllerManagerDefaults : public cIVYRAutomataControllerManager
{
public:
    cIVYRAutomataController* FindOccupantControllerByName(cIVYROccupant*,
                                                          const char*) const override
    {
        return nullptr;
    }
    bool AttachControllerGroupByName(const char*, cIVYROccupant*, const Float32*) override
    {
        return false;
    }
    bool RemoveController(cIVYRAutomataController*) override { return false; }
    bool DetachControllerGroupByName(const char*, cIVYROccupant*) override { return false; }
    // Unlike the other bool answers here this one is true, so a test about a refused activation
    // has to override it.
    bool OnControllerActivated(cIVYRAutomataController*) override { return true; }
    cVYROccupantApproach* GetOccupantApproach(cIVYROccupant*, bool) override { return nullptr; }
    // Leaves the caller's record as it was; whatever it held before the call still stands.
    void RefreshApproach(cIVYROccupant*, cVYROccupantApproach&) override {}
    const cVYRDayTime* GetDayTime() const override { return nullptr; }
    Float32 GetTotalAttraction(cIVYROccupant*) const override { return 0.0f; }
};
