/*
 * Keeps the terms, dates and state bits of one contract, and turns quantity and type into a
 * monthly amount through the neighbours simulator. The state moves through SetFlags, which posts a
 * change message that the simulator answers with a new evaluation. Validate raises problem bits,
 * Activate refuses a deal that has them, and Cancel leaves the removal to the simulator.
 * CreateMirror turns a deal stored by one city into the view of the loaded one.
 */
#include "simulation/neighbours/cVYRNeighborDeal.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/neighbours/VYRNeighborCells.h"

#include <cmath>
#include <utility>

namespace
{

cIVYRNeighborsSimulator* DealNeighbors()
{
    return VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
}

// Funds from another city's save: what is not a number counts nothing.
Float64 DealFunds(const cIVYRRegionalCity* city)
{
    // A NaN would make the comparison in Validate false and let the deal pass as paid for; as 0 it
    // fails against a positive amount.
    const Float64 funds = city->GetFunds();
    return std::isfinite(funds) ? funds : 0.0;
}

} // namespace

cVYRNeighborDeal::cVYRNeighborDeal() = default;

cVYRNeighborDeal::~cVYRNeighborDeal() = default;

cIKWUnknown* cVYRNeighborDeal::Create()
{
    // The count is still 0 here, so the receiver has to take the first reference. The cast picks
    // the same base that QueryInterface gives out for kKWUnknownIID.
    return static_cast<cIVYRNeighborDeal*>(new cVYRNeighborDeal());
}

bool cVYRNeighborDeal::QueryInterface(Uint32 iid, void** out)
{
    // Both bases lead to this object by different pointers, so the unknown interface must come
    // from the same one each time for identity comparisons to hold. On an unknown id the out
    // pointer is left untouched.
    if (iid == kKWUnknownIID || iid == kVYRNeighborDealIID)
        *out = static_cast<cIVYRNeighborDeal*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNeighborDeal::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNeighborDeal::Release()
{
    // A count of 0 or 1 both end in deletion, so a Release on a newly created deal that nobody
    // holds destroys it.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRNeighborDeal::SetOwnTile(Sint32 x, Sint32 z)
{
    mOwnTile[0] = x;
    mOwnTile[1] = z;
}

void cVYRNeighborDeal::GetOwnTile(Sint32& x, Sint32& z) const
{
    x = mOwnTile[0];
    z = mOwnTile[1];
}

void cVYRNeighborDeal::SetPartnerTile(Sint32 x, Sint32 z)
{
    mPartnerTile[0] = x;
    mPartnerTile[1] = z;
}

void cVYRNeighborDeal::GetPartnerTile(Sint32& x, Sint32& z) const
{
    x = mPartnerTile[0];
    z = mPartnerTile[1];
}

cIVYRRegionalCity* cVYRNeighborDeal::GetPartnerCity() const
{
    // Looked up by tile at each call, so the answer follows the region; it is null once no city
    // stands there, and callers test for that.
    return VYRRegionalCityAtTile(mPartnerTile[0], mPartnerTile[1]);
}

void cVYRNeighborDeal::_Announce(bool now)
{
    if (HasAnyFlag(kVYRDealDetached))
        return;
    cIVYRNeighborDeal* self = this;
    if (now)
        SendGameMessageNow(kVYRMessageNeighborDealChanged, kVYRDealChanged, 0, 0, 0, self);
    else
        SendGameMessage(kVYRMessageNeighborDealChanged, kVYRDealChanged, 0, 0, 0, self);
}

void cVYRNeighborDeal::SetQuantity(Sint32 quantity)
{
    if (!VYRGetCity() || !DealNeighbors() || HasAnyFlag(kVYRDealGrace | kVYRDealProbation))
        return;
    // The quantity must be stored before the price is worked out, because RecomputeMonthlyAmount
    // reads it. The first message goes out at once and still shows the old amount; the
    // recomputation posts a second one.
    mQuantity = quantity;
    _Announce(true);
    RecomputeMonthlyAmount();
}

void cVYRNeighborDeal::RecomputeMonthlyAmount()
{
    cIVYRNeighborsSimulator* neighbors = DealNeighbors();
    if (!neighbors || HasAnyFlag(kVYRDealGrace | kVYRDealProbation))
        return;
    const Float64 price = neighbors->ComputeDealPrice(mType, mQuantity, GetPartnerCity());
    mMonthlyAmount = VYRBudgetTruncate(price);
    // The amount does not stay at 0: a price of 0.4 truncates to 0 and is stored as 1, as is the
    // price of a quantity of 0 if that comes out as 0.
    if (mMonthlyAmount == 0)
        mMonthlyAmount = 1;
    _Announce(false);
}

void cVYRNeighborDeal::GetStartDate(cIPXDate& out) const
{
    out.SetDayNumber(mStartDate.GetDayNumber());
}

void cVYRNeighborDeal::SetStartDate(const cIPXDate& date)
{
    mStartDate.SetDayNumber(date.GetDayNumber());
}

void cVYRNeighborDeal::GetEndDate(cIPXDate& out) const
{
    out.SetDayNumber(mEndDate.GetDayNumber());
}

void cVYRNeighborDeal::SetEndDate(const cIPXDate& date)
{
    mEndDate.SetDayNumber(date.GetDayNumber());
}

void cVYRNeighborDeal::GetLastUpdateDate(cIPXDate& out) const
{
    out.SetDayNumber(mLastUpdateDate.GetDayNumber());
}

void cVYRNeighborDeal::SetLastUpdateDate(const cIPXDate& date)
{
    mLastUpdateDate.SetDayNumber(date.GetDayNumber());
}

void cVYRNeighborDeal::GetNoticeDate(cIPXDate& out) const
{
    out.SetDayNumber(mNoticeDate.GetDayNumber());
}

void cVYRNeighborDeal::SetNoticeDate(const cIPXDate& date)
{
    mNoticeDate.SetDayNumber(date.GetDayNumber());
}

void cVYRNeighborDeal::CopyFrom(const cIVYRNeighborDeal* other)
{
    if (!other || other == this)
        return;
    // The fields are set directly, so no message goes out. ValueB, ValueD, the steps, the pending
    // figures and the properties keep what this deal had. The flags come over whole,
    // kVYRDealDetached included.
    mQuantity = other->GetQuantity();
    mDelivered = other->GetDelivered();
    mMonthlyAmount = other->GetMonthlyAmount();
    mType = other->GetDealType();
    mFlags = other->GetFlags();
    mValueA = other->GetValueA();
    mValueC = other->GetValueC();
    other->GetStartDate(mStartDate);
    other->GetEndDate(mEndDate);
    other->GetLastUpdateDate(mLastUpdateDate);
    other->GetNoticeDate(mNoticeDate);
    other->GetPartnerTile(mPartnerTile[0], mPartnerTile[1]);
    other->GetOwnTile(mOwnTile[0], mOwnTile[1]);
}

void cVYRNeighborDeal::Validate()
{
    // The funds test applies when this city pays, and its failure returns before the connection is
    // looked at, so one call raises at most one problem. Nothing is cleared here; the simulator
    // does that when it grants grace.
    if (VYRIsBuyingDealType(mType))
        if (cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity())
            if (DealFunds(own) < static_cast<Float64>(mMonthlyAmount))
            {
                SetFlags(kVYRDealNoFunds, true);
                return;
            }
    cIVYRRegionalCity* partner = GetPartnerCity();
    cIVYRNeighborsSimulator* neighbors = DealNeighbors();
    if (!partner || !neighbors || !neighbors->FindDealConnection(mType, partner))
        SetFlags(kVYRDealNoConnection, true);
}

void cVYRNeighborDeal::Cancel()
{
    // The deal stays in the simulator's list until an evaluation sees the cancelled bit and
    // removes it.
    SetFlags(kVYRDealCancelled, true);
    SetFlags(kVYRDealActive, false);
    SetQuantity(0);
}

bool cVYRNeighborDeal::Activate()
{
    if (!HasAnyFlag(kVYRDealProposed) || HasAnyFlag(kVYRDealProblems))
        return false;
    SetFlags(kVYRDealActive, true);
    SetFlags(kVYRDealProposed, false);
    SetFlags(kVYRDealCancelled, false);
    return true;
}

bool cVYRNeighborDeal::SetFlags(Uint32 mask, bool on)
{
    const Uint32 before = mFlags;
    if (on)
    {
        // During grace new problem bits are dropped, so Validate can run at each evaluation
        // without ending the deal. Clearing bits is not filtered.
        if (HasAnyFlag(kVYRDealGrace))
            mask &= ~kVYRDealProblems;
        mFlags |= mask;
    }
    else
        mFlags &= ~mask;
    // Posting without this test would keep a deal in grace with a lasting problem busy: each
    // evaluation would post a message that starts the next.
    if (mFlags != before)
        _Announce(false);
    return true;
}

bool cVYRNeighborDeal::CreateMirror(cIVYRNeighborDeal** out, bool detached)
{
    if (!out)
        return false;
    cKWRefPtr<cVYRNeighborDeal> mirror(new cVYRNeighborDeal());
    // The copy brings the source's flags, so the detached bit has to be set after it.
    mirror->CopyFrom(this);
    mirror->SetFlags(kVYRDealDetached, detached);
    cIVYRRegionalCity* own = VYRRegionalCityAtTile(mOwnTile[0], mOwnTile[1]);
    cIVYRRegionalCity* partner = GetPartnerCity();
    if (!own || !partner)
        mirror->SetFlags(kVYRDealCancelled, true);
    else if (own != VYRCurrentRegionalCity().get())
    {
        // A neighbour's deal with own tile (3,4) and partner (5,6), mirrored while the city at
        // (5,6) is loaded, gets own (5,6), partner (3,4) and the reversed type. When either city
        // is missing, the tiles and type stay as stored and the mirror is marked cancelled.
        std::swap(mirror->mOwnTile, mirror->mPartnerTile);
        mirror->mType = VYRReversedDealType(mirror->mType);
    }
    *out = mirror.Detach();
    return true;
}

bool cVYRNeighborDeal::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(mType);
    stream.WriteSint32(mPartnerTile[0]);
    stream.WriteSint32(mPartnerTile[1]);
    stream.WriteSint32(mQuantity);
    stream.WriteSint32(mDelivered);
    stream.WriteSint64(mMonthlyAmount);
    stream.WriteSint32(static_cast<Sint32>(mFlags));
    stream.WriteSint32(mOwnTile[0]);
    stream.WriteSint32(mOwnTile[1]);
    stream.WriteSint32(mValueA);
    stream.WriteSint32(mValueC);
    // The delivered figure fills two places in the layout. Read takes both, and dropping one would
    // shift all that follows.
    stream.WriteSint32(mDelivered);
    stream.WriteUint32(mLastUpdateDate.GetDayNumber());
    stream.WriteUint32(mStartDate.GetDayNumber());
    stream.WriteUint32(mEndDate.GetDayNumber());
    mProperties.cKWPropertyHolder::Write(stream);
    stream.WriteUint32(mNoticeDate.GetDayNumber());
    return !stream.IsFailed();
}

bool cVYRNeighborDeal::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version > kVersion)
    {
        KWLogError("Error: cVYRNeighborDeal::Read : Unknown version (%08x)\n", version);
        return false;
    }
    Sint32 flags = 0;
    stream.ReadUint32(&mType);
    stream.ReadSint32(&mPartnerTile[0]);
    stream.ReadSint32(&mPartnerTile[1]);
    stream.ReadSint32(&mQuantity);
    stream.ReadSint32(&mDelivered);
    stream.ReadSint64(&mMonthlyAmount);
    stream.ReadSint32(&flags);
    mFlags = static_cast<Uint32>(flags);
    stream.ReadSint32(&mOwnTile[0]);
    stream.ReadSint32(&mOwnTile[1]);
    stream.ReadSint32(&mValueA);
    stream.ReadSint32(&mValueC);
    stream.ReadSint32(&mDelivered);
    Uint32 day = 0;
    for (cPXDate* date : {&mLastUpdateDate, &mStartDate, &mEndDate})
    {
        stream.ReadUint32(&day);
        date->SetDayNumber(day);
    }
    // The qualified name calls the base reader directly, without virtual dispatch. The stream is
    // tested first so that the properties are not read after a failure.
    if (stream.IsFailed() || !mProperties.cKWPropertyHolder::Read(stream))
        return false;
    // Records before version 5 end with the properties, so the notice date keeps its earlier
    // value.
    if (version >= kNoticeVersion && stream.ReadUint32(&day))
        mNoticeDate.SetDayNumber(day);
    if (stream.IsFailed())
        return false;
    if (!VYRIsNeighborDealType(mType))
    {
        KWLogError("Error: cVYRNeighborDeal::Read : Unknown deal type (%08x)\n", mType);
        return false;
    }
    return true;
}
