#pragma once

#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/neighbours/cVYROwnedPropertyHolder.h"
#include "util/cPXDate.h"

// A monthly contract with a neighbour city. The region's records hold every deal of the cities
// it involves; the neighbours simulator holds the live ones of the loaded city and changes their
// flags as they run. Change messages go out only while the deal is not detached.
class cVYRNeighborDeal final : public cIVYRNeighborDeal, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 5;
    // The first version with the notice date.
    static constexpr Uint16 kNoticeVersion = 5;

    cVYRNeighborDeal();
    cVYRNeighborDeal(const cVYRNeighborDeal&) = delete;
    cVYRNeighborDeal& operator=(const cVYRNeighborDeal&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    void SetOwnTile(Sint32 x, Sint32 z) override;
    void GetOwnTile(Sint32& x, Sint32& z) const override;
    void SetPartnerTile(Sint32 x, Sint32 z) override;
    void GetPartnerTile(Sint32& x, Sint32& z) const override;
    cIVYRRegionalCity* GetPartnerCity() const override;
    Uint32 GetDealType() const override { return mType; }
    void SetDealType(Uint32 type) override { mType = type; }
    Sint32 GetQuantity() const override { return mQuantity; }
    // Nothing without the city and its neighbours simulator, or during Grace or Probation.
    void SetQuantity(Sint32 quantity) override;
    Sint32 GetValueC() const override { return mValueC; }
    void SetValueC(Sint32 value) override { mValueC = value; }
    Sint32 GetValueD() const override { return mValueD; }
    void SetValueD(Sint32 value) override { mValueD = value; }
    Sint32 GetValueA() const override { return mValueA; }
    void SetValueA(Sint32 value) override { mValueA = value; }
    Sint32 GetValueB() const override { return mValueB; }
    void SetValueB(Sint32 value) override { mValueB = value; }
    Sint32 GetDelivered() const override { return mDelivered; }
    void SetDelivered(Sint32 delivered) override { mDelivered = delivered; }
    Sint64 GetMonthlyAmount() const override { return mMonthlyAmount; }
    // Nothing without the neighbours simulator, or during Grace or Probation.
    void RecomputeMonthlyAmount() override;
    void GetStartDate(cIPXDate& out) const override;
    void SetStartDate(const cIPXDate& date) override;
    void GetEndDate(cIPXDate& out) const override;
    void SetEndDate(const cIPXDate& date) override;
    void GetLastUpdateDate(cIPXDate& out) const override;
    void SetLastUpdateDate(const cIPXDate& date) override;
    void GetNoticeDate(cIPXDate& out) const override;
    void SetNoticeDate(const cIPXDate& date) override;
    void CopyFrom(const cIVYRNeighborDeal* other) override;
    void Validate() override;
    void Cancel() override;
    bool Activate() override;
    Uint32 GetFlags() const override { return mFlags; }
    bool SetFlags(Uint32 mask, bool on) override;
    bool HasAllFlags(Uint32 mask) const override { return (mFlags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (mFlags & mask) != 0; }
    bool CreateMirror(cIVYRNeighborDeal** out, bool detached) override;
    Sint32 GetQuantityStep() const override { return mQuantityStep; }
    void SetQuantityStep(Sint32 step) override { mQuantityStep = step; }
    Sint32 GetLargeStep() const override { return mLargeStep; }
    void SetLargeStep(Sint32 step) override { mLargeStep = step; }
    Sint32 GetPendingQuantity() const override { return mPendingQuantity; }
    void SetPendingQuantity(Sint32 quantity) override { mPendingQuantity = quantity; }
    Sint32 GetPendingStep() const override { return mPendingStep; }
    void SetPendingStep(Sint32 step) override { mPendingStep = step; }

    bool Write(cIKWWriteStream& stream) override;
    // Versions up to 5; a type that is no deal type is read and refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNeighborDealCID; }

    cIKWPropertyHolder* GetPropertyHolder() { return &mProperties; }

private:
    ~cVYRNeighborDeal() override;

    // Posted, or sent at once, unless detached.
    void _Announce(bool now);

    Uint32 mRefCount = 0;
    Uint32 mType = 0;
    Sint32 mPartnerTile[2] = {0, 0};
    Sint32 mOwnTile[2] = {0, 0};
    Sint32 mQuantity = 0;
    Sint32 mQuantityStep = 0;
    Sint32 mLargeStep = 0;
    Sint32 mPendingQuantity = 0;
    Sint32 mPendingStep = 0;
    Sint32 mValueA = 0;
    Sint32 mValueB = 0;
    Sint32 mValueC = 0;
    Sint32 mValueD = 0;
    Sint32 mDelivered = 0;
    Sint64 mMonthlyAmount = 0;
    cPXDate mStartDate;
    cPXDate mEndDate;
    cPXDate mLastUpdateDate;
    cPXDate mNoticeDate;
    Uint32 mFlags = kVYRDealDetached | kVYRDealProposed;
    cVYROwnedPropertyHolder mProperties{*static_cast<cIVYRNeighborDeal*>(this)};
};
