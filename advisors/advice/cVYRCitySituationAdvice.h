/*
 * Declares a mission advice that is at once a general advice and the interface through which its
 * mission is queried. Plain getters return fields filled by Load and ReadMissionTable, while
 * texts, images and moods are looked up through mMissionTableRef on demand. Load has to run before
 * the fields mean anything, and Shutdown has to run before destruction to release the script
 * table.
 */
#pragma once

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "util/cPXString.h"

#include <vector>

constexpr Uint32 kVYRCitySituationAdviceCID = 0x8be3753b;

// The advice of a city situation: a mission the situation manager runs. The mission record is
// read from the advice's script entry at each load; texts and images are looked up in that
// entry each time they are asked for, so a changed script or language shows at once.
class cVYRCitySituationAdvice : public cVYRAdvice, public cIVYRCitySituationAdvice
{
public:
    cVYRCitySituationAdvice() = default;
    // Does not release the Lua reference; that is left to Shutdown.
    ~cVYRCitySituationAdvice() override = default;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both bases are served by the one count in cVYRAdvice, so a reference taken through either
    // interface keeps the whole object alive.
    Uint32 AddRef() override { return cVYRAdvice::AddRef(); }
    Uint32 Release() override { return cVYRAdvice::Release(); }

    bool Load(Uint32 luaIndex) override;
    bool Shutdown() override;
    // Points into a shared object, not into this advice; copy the text to keep it.
    cIKWString* GetTitle() override;
    cIKWString* GetMessage() override;
    Uint32 GetClassID() const override { return kVYRCitySituationAdviceCID; }

    cIVYRAdvice* GetAdvice() const override;
    Sint32 GetCondition() const override { return mCondition; }
    bool GetKindText(cIVYRSituationKindItem* item, cIKWString& out) const override;
    Float32 GetTimeLimit() const override { return mTimeLimit; }
    Float32 GetSuccessDistance() const override { return mSuccessDistance; }
    Float32 GetMinTargetDistance() const override { return mMinTargetDistance; }
    // Not a plain getter: falls back to the width of the city when the script sets no limit.
    Float32 GetMaxTargetDistance() const override;
    Float32 GetSuccessTimeout() const override { return mSuccessTimeout; }
    Float32 GetDelayAfterDisabled() const override { return mDelayAfterDisabled; }
    const std::vector<Uint32>& GetAutomataList() const override { return mAutomataList; }
    const std::vector<Uint32>& GetTargetList() const override { return mTargetList; }
    Uint32 GetMissionFlags() const override { return mMissionFlags; }
    const std::vector<Uint32>& GetTargetSequence() const override { return mTargetSequence; }
    const std::vector<Uint32>& GetEvadeList() const override { return mEvadeList; }
    // True when at least one bit of the mask is set, not when all are; a mask of 0 gives false.
    bool HasMissionFlags(Uint32 mask) const override { return (mMissionFlags & mask) != 0; }
    // Follows the flag and not the list, so it can be true while the sequence is empty.
    // HasEvadeList does the opposite and looks at the list.
    bool HasTargetSequence() const override { return HasMissionFlags(kVYRMissionTargetSequence); }
    bool HasEvadeList() const override { return !mEvadeList.empty(); }
    Float32 GetEvadeDistance() const override { return mEvadeDistance; }
    Float32 GetEvadeTimeout() const override { return mEvadeTimeout; }
    const cIKWString& GetSuccessText() const override;
    const cIKWString& GetFailureText() const override;
    // n counts from 1; 0 gives an empty text.
    const cIKWString& GetProgressText(Uint16 n) const override;
    Uint32 GetImage() const override;
    Uint32 GetSuccessImage() const override;
    Uint32 GetSuccessMood() const override;
    Uint32 GetFailureImage() const override;
    Uint32 GetFailureMood() const override;
    Sint32 GetMissionTableRef() const override { return mMissionTableRef; }
    Sint32 GetEvilTwin() const override { return mEvilTwin; }
    Sint32 GetRewardGUID() const override { return mRewardGUID; }
    const cIKWString& GetRewardProgressText() const override;
    const cIKWString& GetRewardUnlockedText() const override;
    Uint32 GetRewardUnlockedImage() const override;
    Sint32 GetCoverageType() const override { return mCoverageType; }
    Sint32 GetCoverageZone() const override { return mCoverageZone; }
    Sint32 GetCoverageLot() const override { return mCoverageLot; }
    Sint32 GetCoverageNetwork() const override { return mCoverageNetwork; }
    const tCoverageRect& GetCoverageRect() const override { return mCoverageRect; }
    const std::vector<sVYRCoverageCell>& GetCoverageCells() const override
    {
        return mCoverageCells;
    }
    Sint32 GetCoverageCellsMin() const override { return mCoverageCellsMin; }
    Sint32 GetCoverageCellsMax() const override { return mCoverageCellsMax; }
    Sint32 GetCoverageSuccessCount() const override { return mCoverageSuccessCount; }
    // Writes into the caller's variable and returns a reference to that same variable, never to
    // the field.
    Float32& GetCoverageSuccessFraction(Float32& out) const override
    {
        return out = mCoverageSuccessFraction;
    }
    bool GetSuccessAura(Float32& radius, Float32& magnitude) const override;
    bool GetSuccessEffect(cIKWString& out) const override;
    bool GetSuccessMoney(Sint64& out) const override;
    bool GetFailureAura(Float32& radius, Float32& magnitude) const override;
    bool GetFailureEffect(cIKWString& out) const override;
    bool GetFailureMoney(Sint64& out) const override;
    Float32 GetActiveRadius() const override { return mActiveRadius; }
    bool IsListedAutomaton(cIVYRAutomaton* automaton) const override;
    bool HasListedGroup(const std::vector<Uint32>& groups) const override;
    // Reads the fields again through the reference that Load took, and does nothing without one.
    // The automata, target and sequence lists belong to Load and are not touched.
    void ReadMissionTable() override;

private:
    // The text of a key of the mission table, in the object the title and the outcome texts
    // share.
    const cIKWString& _KeyText(const char* key) const;
    // An integer key of the mission table; 0 when absent.
    Uint32 _KeyInt(const char* key) const;

    Sint32 mCondition = 1;
    Float32 mTimeLimit = 0.0f;
    // Holds until the mission table is read, which assigns this field whether or not the script
    // names it.
    Float32 mSuccessDistance = 16.0f;
    Float32 mMinTargetDistance = 0.0f;
    // 0 stands for no limit given.
    Float32 mMaxTargetDistance = 0.0f;
    Float32 mSuccessTimeout = 0.0f;
    Float32 mDelayAfterDisabled = 0.0f;
    Uint32 mMissionFlags = 0;
    // Occupant group ids; IsListedAutomaton and HasListedGroup look for a match with any of them.
    std::vector<Uint32> mAutomataList;
    std::vector<Uint32> mTargetList;
    std::vector<Uint32> mTargetSequence;
    // GUID of the advice whose text GetMessage may append; 0 for none.
    Sint32 mEvilTwin = 0;
    Sint32 mRewardGUID = 0;
    Float32 mActiveRadius = 0.0f;
    std::vector<Uint32> mEvadeList;
    Float32 mEvadeDistance = 0.0f;
    Float32 mEvadeTimeout = 0.0f;
    // Decides which field below applies: 1 the zone, 2 the lot, 3 the network, 4 the rectangle, 7
    // the cell list.
    Sint32 mCoverageType = 0;
    Sint32 mCoverageZone = 0;
    Sint32 mCoverageLot = 0;
    Sint32 mCoverageNetwork = 0;
    // Four cell coordinates in the order the script lists them.
    Sint16 mCoverageRect[4] = {};
    std::vector<sVYRCoverageCell> mCoverageCells;
    Sint32 mCoverageCellsMin = 0;
    Sint32 mCoverageCellsMax = 0;
    Sint32 mCoverageSuccessCount = 0;
    // A fraction, converted from the script's percentage; 0.5 stands for 50.
    Float32 mCoverageSuccessFraction = 0.0f;
    Float32 mSuccessAuraRadius = 0.0f;
    Float32 mSuccessAuraMagnitude = 0.0f;
    cPXString mSuccessEffect;
    // Holds the bits of a signed amount; read it through GetSuccessMoney, which restores the sign.
    Uint32 mSuccessMoney = 0;
    Float32 mFailureAuraRadius = 0.0f;
    Float32 mFailureAuraMagnitude = 0.0f;
    cPXString mFailureEffect;
    Uint32 mFailureMoney = 0;
    // Owned by this object: Load releases the old reference before taking a new one, and Shutdown
    // sets it back to kNoLuaRef.
    Sint32 mMissionTableRef = kNoLuaRef;
};
