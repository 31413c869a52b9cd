#pragma once

#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRDemand.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

class cIKWMessageServer;
class cIVYRCity;

constexpr Uint16 kVYRDemandVersion = 2;

// One demand figure, fed by the demand simulator. It never reads the city; it holds the city
// and the message server only to announce its value.
class cVYRDemand final : public cIVYRDemand, public cIKWSerializableObject
{
public:
    cVYRDemand();
    ~cVYRDemand() override;
    cVYRDemand(const cVYRDemand&) = delete;
    cVYRDemand& operator=(const cVYRDemand&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool AnnounceValue() override;

    Uint32 GetDemandID() const override { return mDemandId; }
    bool SetDemandID(Uint32 id) override;
    Float32 GetSupply() const override { return mSupply; }
    Float32 GetNeed() const override { return mNeed; }
    Float32 GetPendingSupply() const override { return mPendingSupply; }
    Float32 GetPendingNeed() const override { return mPendingNeed; }
    Float32 GetValue() const override { return mValue; }
    Float32 GetUpperCap() const override { return mUpperCap; }
    Float32 GetLowerCap() const override { return mLowerCap; }
    bool AddToSupply(Float32 delta) override
    {
        mPendingSupply += delta;
        return true;
    }
    bool AddToNeed(Float32 delta) override
    {
        mPendingNeed += delta;
        return true;
    }
    bool SetSupply(Float32 value) override;
    bool SetNeed(Float32 value) override;
    void SetUpperCap(Float32 value) override;
    void SetLowerCap(Float32 value) override;
    Float32 GetRegionalFactor() const override { return mRegionalFactor; }
    void SetRegionalFactor(Float32 value) override { mRegionalFactor = value; }
    Float32 GetLocalFactor() const override { return mLocalFactor; }
    void SetLocalFactor(Float32 value) override { mLocalFactor = value; }
    Float32& GetSaturation() override { return mSaturation; }
    void SetSaturation(const Float32& value) override { mSaturation = value; }
    Uint32 GetKind() const override { return mKind; }
    void SetKind(Uint32 kind) override { mKind = kind; }
    // Inline: a propagation pass commits every demand in every sweep.
    bool CommitPending() override
    {
        const bool changed = mPendingSupply != 0.0f || mPendingNeed != 0.0f;
        mSupply += mPendingSupply;
        mPendingSupply = 0.0f;
        mNeed += mPendingNeed;
        mPendingNeed = 0.0f;
        Update(false);
        return changed;
    }
    void Update(bool) override
    {
        const auto clamp = [this](Float32 x)
        { return x > mUpperCap ? mUpperCap : (x < mLowerCap ? mLowerCap : x); };
        Float32 x = clamp(mNeed - mSupply);
        const Float32 boost = mRegionalFactor + mLocalFactor;
        x = clamp(x + std::min(boost * mUpperCap, boost * mNeed));
        const Float32 limit = mUpperCap - mUpperCap * mSaturation;
        if (x > limit)
            x = limit;
        if (x < mLowerCap)
            x = mLowerCap;
        mValue = x;
        if (_CanPost())
            _Post(false);
    }
    // Where AddToSupply and AddToNeed add, for the simulator's propagation sweeps.
    Float32* GetPendingSupplyPointer() { return &mPendingSupply; }
    Float32* GetPendingNeedPointer() { return &mPendingNeed; }

    bool Write(cIKWWriteStream& stream) override;
    // Versions 0 to 2; before version 2 the saturation is a percentage byte.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDemandCID; }

    // The figure of a value against its caps, rounded to even or truncated; 0 where a cap of 0
    // or a value that is not a number leaves no figure.
    static Sint32 PerMille(Float32 value, Float32 lowerCap, Float32 upperCap, bool truncate);

private:
    void _ResetFigures();
    void _KeepSavedFiguresInRange();
    // A demand whose Init failed is unusable for announcements.
    bool _CanPost() const { return mpCity && mpMessageServer; }
    // Posts the per-mille figure, truncated or rounded; only once _CanPost.
    void _Post(bool truncate);

    bool mbLoaded = false;
    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    Uint32 mDemandId = 0;
    Float32 mSupply = 0.0f;
    Float32 mNeed = 0.0f;
    Float32 mPendingSupply = 0.0f;
    Float32 mPendingNeed = 0.0f;
    // Carried through the record only.
    Float32 mReserved1 = 0.0f;
    Float32 mReserved2 = 0.0f;
    Float32 mUpperCap;
    Float32 mLowerCap;
    Float32 mValue = 0.0f;
    // Carried through the record only.
    bool mbFlag = true;
    Float32 mRegionalFactor = 0.0f;
    Float32 mLocalFactor = 0.0f;
    Float32 mSaturation = 0.0f;
    Uint32 mKind = 0;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
};
