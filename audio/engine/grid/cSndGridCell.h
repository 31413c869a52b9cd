/*
 * Describes one cell of a sound grid as an interface of plain getters and setters, with a counted
 * class that stores the values. Setters accept what they are given and answer true; range checks
 * happen where a value is used, as with the weight class in the player's CellScore. The list of
 * excluded cells is reached through the concrete class only, not through the interface. Defaults
 * are chosen per field, so a new cell is complete but has a weight class that keeps the player
 * from choosing it.
 */
#pragma once

#include "audio/cISndGridPlayer.h"
#include "util/cPXString.h"

#include <vector>

// One cell of a sound grid: the clip's name and how it plays. Getters and setters in the order
// of the cell's fields.
class cISndGridCell : public cIKWUnknown
{
public:
    virtual Uint32 GetSoundId() = 0;
    virtual const cPXString& GetName() = 0;
    virtual bool GetFlag1() = 0;
    virtual Sint32 GetVolume() = 0;
    virtual Sint32 GetPanX() = 0;
    virtual Sint32 GetPanZ() = 0;
    virtual bool GetRandomVolume() = 0;
    virtual bool GetRandomDirection() = 0;
    virtual Sint32 GetFadeIn() = 0;
    virtual Sint32 GetFadeTime() = 0;
    virtual Sint32 GetValue1() = 0;
    // The player clamps this to 0 to 20: 0 is never chosen, 20 is taken whenever the cell is
    // eligible, and the values between are settled by a random draw.
    virtual Sint32 GetWeightClass() = 0;
    virtual bool GetFlag2() = 0;
    virtual Sint32 GetLoopBeats() = 0;
    virtual Sint32 GetValue2() = 0;
    virtual bool GetLoop() = 0;
    virtual Sint32 GetPitchMin() = 0;
    virtual Sint32 GetPitchMax() = 0;
    // Zero means no group. Of the cells that share another value, the player starts one only if no
    // other is active, unless that one is already retiring.
    virtual Sint32 GetGroup() = 0;
    virtual bool GetFlag3() = 0;
    // This and the setters below return true for any value, so the result says nothing about its
    // range.
    virtual bool SetSoundId(Uint32 value) = 0;
    virtual bool SetName(const cIKWString& name) = 0;
    virtual bool SetFlag1(bool value) = 0;
    virtual bool SetVolume(Sint32 value) = 0;
    virtual bool SetPanX(Sint32 value) = 0;
    virtual bool SetPanZ(Sint32 value) = 0;
    virtual bool SetRandomVolume(bool value) = 0;
    virtual bool SetRandomDirection(bool value) = 0;
    virtual bool SetFadeIn(Sint32 value) = 0;
    virtual bool SetFadeTime(Sint32 value) = 0;
    virtual bool SetValue1(Sint32 value) = 0;
    virtual bool SetWeightClass(Sint32 value) = 0;
    virtual bool SetFlag2(bool value) = 0;
    virtual bool SetLoopBeats(Sint32 value) = 0;
    virtual bool SetValue2(Sint32 value) = 0;
    virtual bool SetLoop(bool value) = 0;
    virtual bool SetPitchMin(Sint32 value) = 0;
    virtual bool SetPitchMax(Sint32 value) = 0;
    virtual bool SetGroup(Sint32 value) = 0;
    virtual bool SetFlag3(bool value) = 0;
};

// A (column, row) of a cell that must not sound together with the one that lists it.
struct sSndGridCellPair
{
    // Column comes first here, while the player's methods take the row first: {3, 1} is column 3
    // of row 1, the voice at mVoices[1][3]. The rule works in one direction, as only the cell that
    // lists the pair checks it; for a mutual ban both cells must list each other.
    Sint32 column = 0;
    Sint32 row = 0;
};

class cSndGridCell final : public cISndGridCell
{
public:
    // Longest clip name a grid text may hold; longer names are cut.
    static constexpr Uint32 kMaxNameLength = 259;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Counting starts at zero, so a cell fresh from Create has no reference until one is added.
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    Uint32 GetSoundId() override { return mSoundId; }
    // Refers to the cell's own string: it changes with SetName and ends with the cell.
    const cPXString& GetName() override { return mName; }
    bool GetFlag1() override { return mbFlag1; }
    Sint32 GetVolume() override { return mVolume; }
    Sint32 GetPanX() override { return mPanX; }
    Sint32 GetPanZ() override { return mPanZ; }
    bool GetRandomVolume() override { return mbRandomVolume; }
    bool GetRandomDirection() override { return mbRandomDirection; }
    Sint32 GetFadeIn() override { return mFadeIn; }
    Sint32 GetFadeTime() override { return mFadeTime; }
    Sint32 GetValue1() override { return mValue1; }
    Sint32 GetWeightClass() override { return mWeightClass; }
    bool GetFlag2() override { return mbFlag2; }
    Sint32 GetLoopBeats() override { return mLoopBeats; }
    Sint32 GetValue2() override { return mValue2; }
    bool GetLoop() override { return mbLoop; }
    Sint32 GetPitchMin() override { return mPitchMin; }
    Sint32 GetPitchMax() override { return mPitchMax; }
    Sint32 GetGroup() override { return mGroup; }
    bool GetFlag3() override { return mbFlag3; }
    bool SetSoundId(Uint32 value) override
    {
        mSoundId = value;
        return true;
    }
    bool SetName(const cIKWString& name) override;
    bool SetFlag1(bool value) override
    {
        mbFlag1 = value;
        return true;
    }
    bool SetVolume(Sint32 value) override
    {
        mVolume = value;
        return true;
    }
    bool SetPanX(Sint32 value) override
    {
        mPanX = value;
        return true;
    }
    bool SetPanZ(Sint32 value) override
    {
        mPanZ = value;
        return true;
    }
    bool SetRandomVolume(bool value) override
    {
        mbRandomVolume = value;
        return true;
    }
    bool SetRandomDirection(bool value) override
    {
        mbRandomDirection = value;
        return true;
    }
    bool SetFadeIn(Sint32 value) override
    {
        mFadeIn = value;
        return true;
    }
    bool SetFadeTime(Sint32 value) override
    {
        mFadeTime = value;
        return true;
    }
    bool SetValue1(Sint32 value) override
    {
        mValue1 = value;
        return true;
    }
    bool SetWeightClass(Sint32 value) override
    {
        mWeightClass = value;
        return true;
    }
    bool SetFlag2(bool value) override
    {
        mbFlag2 = value;
        return true;
    }
    bool SetLoopBeats(Sint32 value) override
    {
        mLoopBeats = value;
        return true;
    }
    bool SetValue2(Sint32 value) override
    {
        mValue2 = value;
        return true;
    }
    bool SetLoop(bool value) override
    {
        mbLoop = value;
        return true;
    }
    bool SetPitchMin(Sint32 value) override
    {
        mPitchMin = value;
        return true;
    }
    bool SetPitchMax(Sint32 value) override
    {
        mPitchMax = value;
        return true;
    }
    bool SetGroup(Sint32 value) override
    {
        mGroup = value;
        return true;
    }
    bool SetFlag3(bool value) override
    {
        mbFlag3 = value;
        return true;
    }

    // The player reads the list directly; the grid text fills it.
    const std::vector<sSndGridCellPair>& GetExcludedCells() const { return mExcluded; }
    // Gives write access to the list itself. Pairs outside the table may be stored, since
    // CellScore skips them. Adding a pair can move the vector's storage, so don't do it while
    // iterating over the list.
    std::vector<sSndGridCellPair>& ExcludedCells() { return mExcluded; }
    void AssignName(const char* text, Uint32 length) { mName.Assign(text, length); }

private:
    Uint32 mRefCount = 0;
    Uint32 mSoundId = 0;
    cPXString mName;
    bool mbFlag1 = false;
    // The same 1024 is the upper bound of the player's fades and its volume when there is no
    // table.
    Sint32 mVolume = 1024;
    Sint32 mPanX = 512;
    Sint32 mPanZ = 512;
    bool mbRandomVolume = false;
    bool mbRandomDirection = false;
    Sint32 mFadeIn = 0;
    Sint32 mFadeTime = 0;
    Sint32 mValue1 = 0;
    // Zero keeps a new cell out of the player's random choice until a class is set; ToggleCell can
    // still play it.
    Sint32 mWeightClass = 0;
    bool mbFlag2 = false;
    Sint32 mLoopBeats = 8;
    Sint32 mValue2 = 0;
    bool mbLoop = true;
    Sint32 mPitchMin = 0;
    Sint32 mPitchMax = 0;
    // Ungrouped by default, so the cell counts as a group of its own when the player works out how
    // many can sound together.
    Sint32 mGroup = 0;
    bool mbFlag3 = false;
    std::vector<sSndGridCellPair> mExcluded;
};
