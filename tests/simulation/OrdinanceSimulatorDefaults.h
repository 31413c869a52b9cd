#pragma once

#include "simulation/cIVYROrdinanceSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cOrdinanceSimulatorDefaults : public cIVYROrdinanceSimulator
{
public:
    // Writes 0 over the capacity the caller passed in count and never touches the id array, which
    // may therefore be null; count may not. The two list operations below do the same.
    Uint32 GetAvailableOrdinances(Uint32*, Uint32* count) override
    {
        *count = 0;
        return 0;
    }
    Uint32 GetOnOrdinances(Uint32*, Uint32* count) override
    {
        *count = 0;
        return 0;
    }
    Uint32 GetAllOrdinances(Uint32*, Uint32* count) override
    {
        *count = 0;
        return 0;
    }
    bool AddOrdinance(cIVYROrdinance*) override { return false; }
    bool RemoveOrdinance(cIVYROrdinance*) override { return false; }
    bool IsOrdinanceAvailable(Uint32) override { return false; }
    bool IsOrdinanceOn(Uint32) override { return false; }
    bool CanEnactOrdinance(Uint32) override { return false; }
    bool SetOrdinanceAvailable(Uint32, bool) override { return false; }
    Uint32 GetAvailableOrdinanceCount() override { return 0; }
    bool SetOrdinanceOn(Uint32, bool) override { return false; }
    Uint32 GetOnOrdinanceCount() override { return 0; }
    bool IsOrdinanceEnabled(Uint32) override { return false; }
    bool SetOrdinanceEnabled(Uint32, bool) override { return false; }
    Uint32 GetOrdinanceIDByName(const cIKWString&) override { return 0; }
    cIVYROrdinance* GetOrdinance(Uint32) override { return nullptr; }
    cIVYROrdinance* FindOrdinanceByName(const cIKWString&) override { return nullptr; }
};
