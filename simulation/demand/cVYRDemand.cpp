/*
 * Holds one balance of supply and need, saves and restores it, and posts it as a message in
 * thousandths of its caps. Added amounts wait as pending figures until CommitPending moves them
 * over and Update works out the value and posts it. Init fetches the city and the message server,
 * and without both nothing is posted. A saved demand has to be read before Init, which otherwise
 * resets the figures.
 */
#include "simulation/demand/cVYRDemand.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/VYRSimulatorMessages.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// Both caps are finite, about 8.5e37 either way, a quarter of the largest float, so the difference
// of two figures within them cannot overflow.
const Float32 kDemandUpperCapDefault = std::bit_cast<Float32>(0x7e7fffffu);
const Float32 kDemandLowerCapDefault = std::bit_cast<Float32>(0xfe7fffffu);

// A saved figure within the default caps' range, a NaN taken as the fallback; true when it
// had to change.
bool _DemandKeepFinite(Float32& value, Float32 fallback)
{
    // NaN needs its own test because std::clamp would let it through; an infinity is brought to
    // the nearer cap.
    const Float32 kept = std::isnan(value)
                             ? fallback
                             : std::clamp(value, kDemandLowerCapDefault, kDemandUpperCapDefault);
    const bool changed = std::bit_cast<Uint32>(kept) != std::bit_cast<Uint32>(value);
    value = kept;
    return changed;
}

// A bad save is said once, not once for each of its demands.
bool gDemandClampLogged = false;

} // namespace

cVYRDemand::cVYRDemand() : mUpperCap(kDemandUpperCapDefault), mLowerCap(kDemandLowerCapDefault) {}

cVYRDemand::~cVYRDemand() = default;

// The cast picks one of the two bases, and the object starts with a count of 0.
cIKWUnknown* cVYRDemand::Create()
{
    return static_cast<cIVYRDemand*>(new cVYRDemand());
}

bool cVYRDemand::QueryInterface(Uint32 iid, void** out)
{
    // Each base has its own address within the object, so the pointer must be converted to the
    // base asked for. An unknown id leaves out untouched.
    if (iid == kKWUnknownIID || iid == kVYRDemandIID)
        *out = static_cast<cIVYRDemand*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRDemand::Release()
{
    // The count stays at 1 through Shutdown, so a balanced AddRef and Release during it cannot
    // start a second deletion.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

void cVYRDemand::_ResetFigures()
{
    // Init on an unloaded demand clears the id too, so SetDemandID has to come after it. mKind is
    // not touched.
    mDemandId = 0;
    mSupply = mNeed = mPendingSupply = mPendingNeed = 0.0f;
    mReserved1 = mReserved2 = 0.0f;
    mUpperCap = kDemandUpperCapDefault;
    mLowerCap = kDemandLowerCapDefault;
    mValue = 0.0f;
    mbFlag = true;
    mRegionalFactor = mLocalFactor = mSaturation = 0.0f;
}

bool cVYRDemand::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    if (!mbLoaded)
        _ResetFigures();
    if (!mpCity)
        mpCity = VYRGetCity();
    if (!mpMessageServer)
        GetMessageServer(mpMessageServer);
    return mpCity && mpMessageServer;
}

bool cVYRDemand::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // Drops the references but keeps the figures; a later Init fetches both again.
    mpCity.Reset();
    mpMessageServer.Reset();
    return true;
}

bool cVYRDemand::SetDemandID(Uint32 id)
{
    mDemandId = id;
    return true;
}

// Like SetNeed and the cap setters, this leaves mValue as it was until the next Update.
bool cVYRDemand::SetSupply(Float32 value)
{
    mSupply = value;
    return true;
}

bool cVYRDemand::SetNeed(Float32 value)
{
    mNeed = value;
    return true;
}

// The two cap setters keep the lower cap from passing the upper, so their order matters. Going
// from 0..100 to 200..300, the upper must be set first; otherwise the lower stops at 100.
void cVYRDemand::SetUpperCap(Float32 value)
{
    mUpperCap = value < mLowerCap ? mLowerCap : value;
}

void cVYRDemand::SetLowerCap(Float32 value)
{
    mLowerCap = value > mUpperCap ? mUpperCap : value;
}

Sint32 cVYRDemand::PerMille(Float32 value, Float32 lowerCap, Float32 upperCap, bool truncate)
{
    // A positive value is measured against the upper cap and a negative one against the lower: 50
    // of 200 gives 250, and -50 of -200 gives -250.
    const Float32 share = value >= 0.0f ? value / upperCap * 1000.0f : value / lowerCap * -1000.0f;
    // A cap of 0 divides 0 by 0, and a value that is no number has no figure.
    if (!std::isfinite(share))
        return 0;
    if (truncate)
        return static_cast<Sint32>(share);
    return value >= 0.0f ? static_cast<Sint32>(std::nearbyint(share))
                         : -static_cast<Sint32>(std::nearbyint(-share));
}

void cVYRDemand::_Post(bool truncate)
{
    // The figure is worked out only for a message: every sweep of a propagation pass commits
    // every demand.
    const Sint32 figure = PerMille(mValue, mLowerCap, mUpperCap, truncate);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMsgTypeDemandChanged);
    if (!message)
        return;
    message->SetData1(mDemandId);
    // A negative figure travels as its unsigned bit pattern, -250 as 0xffffff06, so the receiver
    // has to convert it back to signed.
    message->SetData2(static_cast<Uint32>(figure));
    mpMessageServer->Post(message, false);
}

bool cVYRDemand::AnnounceValue()
{
    // A loaded demand announces its saved value as it stands. Otherwise Update works it out and
    // posts a rounded figure itself, before the truncated one below: 2.7 goes out as 3, then as 2.
    if (!mbLoaded)
        Update(false);
    if (_CanPost())
        _Post(true);
    return true;
}

bool cVYRDemand::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVYRDemandVersion);
    stream.WriteUint32(mDemandId);
    // The order is the saved format, with the lower cap before the upper; Read has to list the
    // same fields in the same order.
    for (Float32 value : {mSupply, mNeed, mPendingSupply, mPendingNeed, mReserved1, mReserved2,
                          mLowerCap, mUpperCap, mValue})
        stream.WriteFloat32(value);
    VYRWriteBool(stream, mbFlag);
    stream.WriteFloat32(mRegionalFactor);
    stream.WriteFloat32(mLocalFactor);
    stream.WriteFloat32(mSaturation);
    return !stream.IsFailed();
}

bool cVYRDemand::Read(cIKWReadStream& stream)
{
    // Tells Init to keep the figures read here instead of resetting them.
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVYRDemandVersion)
        return false;
    stream.ReadUint32(&mDemandId);
    for (Float32* value : {&mSupply, &mNeed, &mPendingSupply, &mPendingNeed, &mReserved1,
                           &mReserved2, &mLowerCap, &mUpperCap, &mValue})
        stream.ReadFloat32(value);
    VYRReadBool(stream, mbFlag);
    stream.ReadFloat32(&mRegionalFactor);
    stream.ReadFloat32(&mLocalFactor);
    if (version == kVYRDemandVersion)
        stream.ReadFloat32(&mSaturation);
    else
    {
        Uint8 percent = 0;
        stream.ReadUint8(&percent);
        // A byte of 75 becomes 0.75; bytes above 100 are brought down to 1 by the range check
        // below.
        mSaturation = percent * 0.01f;
    }
    // The single reads go unchecked and are judged here together. On failure, some figures may
    // already have been replaced.
    if (stream.IsFailed())
        return false;
    _KeepSavedFiguresInRange();
    return true;
}

void cVYRDemand::_KeepSavedFiguresInRange()
{
    // A figure that is no number would pass on to every demand it feeds and to the month's
    // figures: each is kept to the range of a demand's own caps, and the value between the caps.
    bool changed = false;
    for (Float32* figure : {&mSupply, &mNeed, &mPendingSupply, &mPendingNeed, &mReserved1,
                            &mReserved2, &mRegionalFactor, &mLocalFactor})
        changed |= _DemandKeepFinite(*figure, 0.0f);
    changed |= _DemandKeepFinite(mLowerCap, kDemandLowerCapDefault);
    changed |= _DemandKeepFinite(mUpperCap, kDemandUpperCapDefault);
    // Has to be settled before the value is clamped, since std::clamp is undefined when its lower
    // bound exceeds the upper.
    if (mUpperCap < mLowerCap)
        mUpperCap = mLowerCap, changed = true;
    changed |= _DemandKeepFinite(mValue, 0.0f);
    const Float32 value = std::clamp(mValue, mLowerCap, mUpperCap);
    changed |= value != mValue;
    mValue = value;
    // Update takes this share off the upper cap, so a saturation above 1 would push the limit of a
    // positive cap below 0.
    const Float32 saturation = std::isnan(mSaturation) ? 0.0f : std::clamp(mSaturation, 0.0f, 1.0f);
    changed |= std::bit_cast<Uint32>(saturation) != std::bit_cast<Uint32>(mSaturation);
    mSaturation = saturation;
    if (changed && !gDemandClampLogged)
    {
        gDemandClampLogged = true;
        KWLogError("Warning: cVYRDemand::Read : A saved demand holds a figure that is no number "
                   "or lies beyond its caps; it is kept within them (%08x)\n",
                   mDemandId);
    }
}
