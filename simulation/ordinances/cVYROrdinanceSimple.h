#pragma once

#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYROrdinance.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cKWInheritingPropertyHolder;

// A city-wide rule the player enacts and repeals, tuned by its exemplar: a one-time fee each
// way, an amount every month while enacted, and a first year before which it is not offered.
// The ordinance simulator drives every change of its state. The kinds derive from it and change
// the month's amount, the availability test or what switching off does.
class cVYROrdinanceSimple : public cIVYROrdinance, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 4;
    // Before version 2 this ordinance alone had the group flag.
    static constexpr Uint32 kGroupedOrdinanceID = 0xa0d07129;

    cVYROrdinanceSimple();
    ~cVYROrdinanceSimple() override;
    cVYROrdinanceSimple(const cVYROrdinanceSimple&) = delete;
    cVYROrdinanceSimple& operator=(const cVYROrdinanceSimple&) = delete;

    static cIKWUnknown* Create();

    // Its own interfaces, then whatever the property set answers.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    Sint64 ComputeMonthlyAmount() override;
    Uint32 GetID() const override { return mID; }
    const cIKWString* GetName() const override { return &mName; }
    const cIKWString* GetDescription() const override { return &mDescription; }
    Uint32 GetFirstYear() const override { return mFirstYear; }
    const Float32* GetAuxiliaryFactor() const override { return &mAuxiliaryFactor; }
    Sint64 GetEnactFee() const override { return mEnactFee; }
    Sint64 GetRepealFee() const override { return mRepealFee; }
    Sint64 GetBaseMonthlyAmount() const override { return mBaseMonthlyAmount; }
    Float32 GetMonthlyFactor() const override { return mMonthlyFactor; }
    Uint32 GetAuxiliaryValue() const override { return mAuxiliaryValue; }
    cIKWPropertyHolder* GetPropertyHolder() override;
    bool IsAvailable() const override { return mbAvailable; }
    bool IsOn() const override { return mbAvailable && mbOn; }
    bool IsEnabled() const override { return mbEnabled; }
    Sint64 GetCurrentMonthlyAmount() const override { return mCurrentMonthlyAmount; }
    bool CheckAvailability() override;
    bool GetGroupFlag() const override { return mbGroupFlag; }
    bool UpdateMonthlyAmount() override;
    bool SetAvailable(bool available) override;
    bool SetOn(bool on) override;
    bool SetEnabled(bool enabled) override;
    bool SetAvailableFlag(bool available) override;
    bool SetOnFlag(bool on) override;
    bool SetCurrentMonthlyAmount(Sint64 amount) override;
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    bool LoadFromExemplar(const cKWPersistResourceKey& key) override;

    bool Write(cIKWWriteStream& stream) override;
    // Versions up to 4; the tuning follows the current exemplar, the state stays as saved.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROrdinanceSimpleCID; }

    bool IsInitialised() const { return mbInitialised; }
    bool GetOnFlag() const { return mbOn; }
    const cKWPersistResourceKey& GetResourceKey() const { return mKey; }

private:
    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cKWPersistResourceKey mKey;
    Uint32 mID = 0;
    cPXString mName;
    cPXString mDescription;
    Uint32 mFirstYear = 0;
    Float32 mAuxiliaryFactor = 0;
    Sint64 mEnactFee = 0;
    Sint64 mRepealFee = 0;
    Sint64 mBaseMonthlyAmount = 0;
    Float32 mMonthlyFactor = 0;
    Uint32 mAuxiliaryValue = 0;
    bool mbGroupFlag = false;
    bool mbAvailable = false;
    bool mbOn = false;
    bool mbEnabled = false;
    Sint64 mCurrentMonthlyAmount = 0;
    cKWRefPtr<cKWInheritingPropertyHolder> mpProperties;
};
