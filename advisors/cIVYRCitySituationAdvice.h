#pragma once

#include "util/cIKWUnknown.h"

#include <vector>

class cIKWString;
class cIVYRAdvice;
class cIVYRAutomaton;

constexpr Uint32 kVYRCitySituationAdviceIID = 0x6beb1e8a;

// Mission flags of a city situation.
enum : Uint32
{
    kVYRMissionCreateTarget = 0x001,
    kVYRMissionEvade = 0x002,
    kVYRMissionTargetSequence = 0x004,
    kVYRMissionService = 0x008,
    kVYRMissionUseLotBoundary = 0x010,
    kVYRMissionMyPell = 0x020,
    kVYRMissionTraining = 0x040,
    kVYRMissionPursuit = 0x080,
    kVYRMissionAlwaysCreateTarget = 0x100,
};

struct sVYRCoverageCell
{
    Sint16 x = 0;
    Sint16 z = 0;
};

// What the situation manager hands to GetKindText: something of kind 1 to 5.
class cIVYRSituationKindItem : public cIKWUnknown
{
public:
    virtual Sint32 GetKind() const = 0;
};

// The mission of a city situation advice, as the situation manager runs it and the advisors and
// texts read it. The texts come from shared objects that the next call of an operation sharing
// them overwrites: callers copy them. The operations answer as an empty mission by default, so
// that stand-ins need only what they are asked for.
class cIVYRCitySituationAdvice : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIVYRAdvice* GetAdvice() const { return nullptr; }
    virtual Sint32 GetCondition() const { return 0; }
    virtual bool GetKindText(cIVYRSituationKindItem*, cIKWString&) const { return false; }
    virtual Float32 GetTimeLimit() const { return 0.0f; }
    virtual Float32 GetSuccessDistance() const { return 0.0f; }
    virtual Float32 GetMinTargetDistance() const { return 0.0f; }
    // Without a distance of its own, the width of the city in metres.
    virtual Float32 GetMaxTargetDistance() const { return 0.0f; }
    virtual Float32 GetSuccessTimeout() const { return 0.0f; }
    virtual Float32 GetDelayAfterDisabled() const { return 0.0f; }
    virtual const std::vector<Uint32>& GetAutomataList() const { return _NoIds(); }
    virtual const std::vector<Uint32>& GetTargetList() const { return _NoIds(); }
    virtual Uint32 GetMissionFlags() const { return 0; }
    // Any bit of the mask.
    virtual bool HasMissionFlags(Uint32 mask) const { return (GetMissionFlags() & mask) != 0; }
    virtual const std::vector<Uint32>& GetTargetSequence() const { return _NoIds(); }
    virtual bool HasTargetSequence() const { return HasMissionFlags(kVYRMissionTargetSequence); }
    virtual const std::vector<Uint32>& GetEvadeList() const { return _NoIds(); }
    virtual bool HasEvadeList() const { return !GetEvadeList().empty(); }
    virtual Float32 GetEvadeDistance() const { return 0.0f; }
    virtual Float32 GetEvadeTimeout() const { return 0.0f; }
    virtual const cIKWString& GetSuccessText() const = 0;
    virtual const cIKWString& GetFailureText() const = 0;
    // Entry n (1-based) of the progress texts, the first again past the end; empty for 0.
    virtual const cIKWString& GetProgressText(Uint16 n) const = 0;
    virtual Uint32 GetImage() const { return 0; }
    virtual Uint32 GetSuccessImage() const { return 0; }
    virtual Uint32 GetSuccessMood() const { return 0; }
    virtual Uint32 GetFailureImage() const { return 0; }
    virtual Uint32 GetFailureMood() const { return 0; }
    // A registry reference; -2 for none.
    virtual Sint32 GetMissionTableRef() const { return -2; }
    virtual Sint32 GetEvilTwin() const { return 0; }
    virtual Sint32 GetRewardGUID() const { return 0; }
    virtual const cIKWString& GetRewardProgressText() const = 0;
    virtual const cIKWString& GetRewardUnlockedText() const = 0;
    virtual Uint32 GetRewardUnlockedImage() const { return 0; }
    virtual Sint32 GetCoverageType() const { return 0; }
    virtual Sint32 GetCoverageZone() const { return 0; }
    virtual Sint32 GetCoverageLot() const { return 0; }
    virtual Sint32 GetCoverageNetwork() const { return 0; }
    // x1, z1, x2, z2 in cells.
    using tCoverageRect = Sint16[4];
    virtual const tCoverageRect& GetCoverageRect() const
    {
        static const Sint16 none[4] = {};
        return none;
    }
    virtual const std::vector<sVYRCoverageCell>& GetCoverageCells() const
    {
        static const std::vector<sVYRCoverageCell> none;
        return none;
    }
    virtual Sint32 GetCoverageCellsMin() const { return 0; }
    virtual Sint32 GetCoverageCellsMax() const { return 0; }
    virtual Sint32 GetCoverageSuccessCount() const { return 0; }
    virtual Float32& GetCoverageSuccessFraction(Float32& out) const { return out = 0.0f; }
    // True when there is an aura: a radius above 0.
    virtual bool GetSuccessAura(Float32& radius, Float32& magnitude) const
    {
        radius = magnitude = 0.0f;
        return false;
    }
    virtual bool GetSuccessEffect(cIKWString&) const { return false; }
    // True when there is money to deposit (a negative amount is withdrawn).
    virtual bool GetSuccessMoney(Sint64& out) const
    {
        out = 0;
        return false;
    }
    virtual bool GetFailureAura(Float32& radius, Float32& magnitude) const
    {
        radius = magnitude = 0.0f;
        return false;
    }
    virtual bool GetFailureEffect(cIKWString&) const { return false; }
    virtual bool GetFailureMoney(Sint64& out) const
    {
        out = 0;
        return false;
    }
    virtual Float32 GetActiveRadius() const { return 0.0f; }
    // Whether the automaton's occupant is in one of the mission's groups.
    virtual bool IsListedAutomaton(cIVYRAutomaton*) const { return false; }
    virtual bool HasListedGroup(const std::vector<Uint32>&) const { return false; }
    // Reads the mission record from the advice's table again.
    virtual void ReadMissionTable() {}

private:
    static const std::vector<Uint32>& _NoIds()
    {
        static const std::vector<Uint32> none;
        return none;
    }
};
