#pragma once

#include "advisors/cIVYRCitySituationAdvice.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cCitySituationAdviceDefaults : public cIVYRCitySituationAdvice
{
public:
    const tCoverageRect& GetCoverageRect() const override
    {
        // The result is a reference to a four-element array, so it needs an object that outlives
        // the call. A static one serves every instance and is never written.
        static const Sint16 none[4] = {};
        return none;
    }
    const std::vector<sVYRCoverageCell>& GetCoverageCells() const override
    {
        static const std::vector<sVYRCoverageCell> none;
        return none;
    }
    bool GetSuccessAura(Float32& radius, Float32& magnitude) const override
    {
        // Both outputs are written although the answer is false, so a caller that reads them
        // anyway gets 0 and not its old contents.
        radius = magnitude = 0.0f;
        return false;
    }
    bool GetSuccessMoney(Sint64& out) const override
    {
        out = 0;
        return false;
    }
    bool GetFailureAura(Float32& radius, Float32& magnitude) const override
    {
        radius = magnitude = 0.0f;
        return false;
    }
    bool GetFailureMoney(Sint64& out) const override
    {
        out = 0;
        return false;
    }
    cIVYRAdvice* GetAdvice() const override { return nullptr; }
    Sint32 GetCondition() const override { return 0; }
    // Leaves the string untouched, unlike the aura and money getters, which clear their outputs.
    bool GetKindText(cIVYRSituationKindItem*, cIKWString&) const override { return false; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetSuccessDistance() const override { return 0.0f; }
    Float32 GetMinTargetDistance() const override { return 0.0f; }
    Float32 GetMaxTargetDistance() const override { return 0.0f; }
    Float32 GetSuccessTimeout() const override { return 0.0f; }
    Float32 GetDelayAfterDisabled() const override { return 0.0f; }
    const std::vector<Uint32>& GetAutomataList() const override { return _NoIds(); }
    const std::vector<Uint32>& GetTargetList() const override { return _NoIds(); }
    Uint32 GetMissionFlags() const override { return 0; }
    // True when at least one bit of the mask is set, not necessarily all: flags 0x4 with mask 0x6
    // give true, and mask 0 gives false.
    bool HasMissionFlags(Uint32 mask) const override { return (GetMissionFlags() & mask) != 0; }
    const std::vector<Uint32>& GetTargetSequence() const override { return _NoIds(); }
    bool HasTargetSequence() const override { return HasMissionFlags(kVYRMissionTargetSequence); }
    const std::vector<Uint32>& GetEvadeList() const override { return _NoIds(); }
    // Follows the list itself, so overriding GetEvadeList is enough and no flag is consulted.
    bool HasEvadeList() const override { return !GetEvadeList().empty(); }
    Float32 GetEvadeDistance() const override { return 0.0f; }
    Float32 GetEvadeTimeout() const override { return 0.0f; }
    Uint32 GetImage() const override { return 0; }
    Uint32 GetSuccessImage() const override { return 0; }
    Uint32 GetSuccessMood() const override { return 0; }
    Uint32 GetFailureImage() const override { return 0; }
    Uint32 GetFailureMood() const override { return 0; }
    // Lua's value for "no reference". 0 would not do, because the loaded advice treats references
    // from 0 upwards as real ones.
    Sint32 GetMissionTableRef() const override { return -2; }
    Sint32 GetEvilTwin() const override { return 0; }
    Sint32 GetRewardGUID() const override { return 0; }
    Uint32 GetRewardUnlockedImage() const override { return 0; }
    Sint32 GetCoverageType() const override { return 0; }
    Sint32 GetCoverageZone() const override { return 0; }
    Sint32 GetCoverageLot() const override { return 0; }
    Sint32 GetCoverageNetwork() const override { return 0; }
    Sint32 GetCoverageCellsMin() const override { return 0; }
    Sint32 GetCoverageCellsMax() const override { return 0; }
    Sint32 GetCoverageSuccessCount() const override { return 0; }
    // Returns the caller's own variable, so the result lives exactly as long as the argument.
    Float32& GetCoverageSuccessFraction(Float32& out) const override { return out = 0.0f; }
    bool GetSuccessEffect(cIKWString&) const override { return false; }
    bool GetFailureEffect(cIKWString&) const override { return false; }
    Float32 GetActiveRadius() const override { return 0.0f; }
    bool IsListedAutomaton(cIVYRAutomaton*) const override { return false; }
    bool HasListedGroup(const std::vector<Uint32>&) const override { return false; }
    void ReadMissionTable() override {}

private:
    static const std::vector<Uint32>& _NoIds()
    {
        static const std::vector<Uint32> none;
        return none;
    }
};
