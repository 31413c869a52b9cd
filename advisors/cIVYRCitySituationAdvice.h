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
    virtual cIVYRAdvice* GetAdvice() const = 0;
    virtual Sint32 GetCondition() const = 0;
    virtual bool GetKindText(cIVYRSituationKindItem*, cIKWString&) const = 0;
    virtual Float32 GetTimeLimit() const = 0;
    virtual Float32 GetSuccessDistance() const = 0;
    virtual Float32 GetMinTargetDistance() const = 0;
    // Without a distance of its own, the width of the city in metres.
    virtual Float32 GetMaxTargetDistance() const = 0;
    virtual Float32 GetSuccessTimeout() const = 0;
    virtual Float32 GetDelayAfterDisabled() const = 0;
    virtual const std::vector<Uint32>& GetAutomataList() const = 0;
    virtual const std::vector<Uint32>& GetTargetList() const = 0;
    virtual Uint32 GetMissionFlags() const = 0;
    // Any bit of the mask.
    virtual bool HasMissionFlags(Uint32 mask) const = 0;
    virtual const std::vector<Uint32>& GetTargetSequence() const = 0;
    virtual bool HasTargetSequence() const = 0;
    virtual const std::vector<Uint32>& GetEvadeList() const = 0;
    virtual bool HasEvadeList() const = 0;
    virtual Float32 GetEvadeDistance() const = 0;
    virtual Float32 GetEvadeTimeout() const = 0;
    virtual const cIKWString& GetSuccessText() const = 0;
    virtual const cIKWString& GetFailureText() const = 0;
    // Entry n (1-based) of the progress texts, the first again past the end; empty for 0.
    virtual const cIKWString& GetProgressText(Uint16 n) const = 0;
    virtual Uint32 GetImage() const = 0;
    virtual Uint32 GetSuccessImage() const = 0;
    virtual Uint32 GetSuccessMood() const = 0;
    virtual Uint32 GetFailureImage() const = 0;
    virtual Uint32 GetFailureMood() const = 0;
    // A registry reference; -2 for none.
    virtual Sint32 GetMissionTableRef() const = 0;
    virtual Sint32 GetEvilTwin() const = 0;
    virtual Sint32 GetRewardGUID() const = 0;
    virtual const cIKWString& GetRewardProgressText() const = 0;
    virtual const cIKWString& GetRewardUnlockedText() const = 0;
    virtual Uint32 GetRewardUnlockedImage() const = 0;
    virtual Sint32 GetCoverageType() const = 0;
    virtual Sint32 GetCoverageZone() const = 0;
    virtual Sint32 GetCoverageLot() const = 0;
    virtual Sint32 GetCoverageNetwork() const = 0;
    // x1, z1, x2, z2 in cells.
    using tCoverageRect = Sint16[4];
    virtual const tCoverageRect& GetCoverageRect() const = 0;
    virtual const std::vector<sVYRCoverageCell>& GetCoverageCells() const = 0;
    virtual Sint32 GetCoverageCellsMin() const = 0;
    virtual Sint32 GetCoverageCellsMax() const = 0;
    virtual Sint32 GetCoverageSuccessCount() const = 0;
    virtual Float32& GetCoverageSuccessFraction(Float32& out) const = 0;
    // True when there is an aura: a radius above 0.
    virtual bool GetSuccessAura(Float32& radius, Float32& magnitude) const = 0;
    virtual bool GetSuccessEffect(cIKWString&) const = 0;
    // True when there is money to deposit (a negative amount is withdrawn).
    virtual bool GetSuccessMoney(Sint64& out) const = 0;
    virtual bool GetFailureAura(Float32& radius, Float32& magnitude) const = 0;
    virtual bool GetFailureEffect(cIKWString&) const = 0;
    virtual bool GetFailureMoney(Sint64& out) const = 0;
    virtual Float32 GetActiveRadius() const = 0;
    // Whether the automaton's occupant is in one of the mission's groups.
    virtual bool IsListedAutomaton(cIVYRAutomaton*) const = 0;
    virtual bool HasListedGroup(const std::vector<Uint32>&) const = 0;
    // Reads the mission record from the advice's table again.
    virtual void ReadMissionTable() = 0;
};
