/*
 * Implements a prop that is switched on and off by conditions such as the time of day and the
 * calendar, kept as bits in mConditions. SetConditionFlag acts when the bits become all met or
 * stop being so, rolls a chance before switching on, and calls SetState, which posts a message and
 * may set the frame of attached models. Animation ticks reach those models through DoMessage.
 * Write and Read go through the fields in one fixed order, so the two must change together.
 */
#include "city/cVYRPropOccupant.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRGeometry.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace
{

constexpr Float32 kMaxHour = 24.0f;

// Distinct prop ids shared by every prop, which keeps only the index; entries stay for good.
std::vector<Uint32>& _PropIDs()
{
    // The braces make a list with one entry, 0, so index 0 means id 0, the same answer GetPropID
    // gives for an index past the end.
    static std::vector<Uint32> ids{0};
    return ids;
}

// Returns the place of the id, adding it at the end if it is new: from the list {0}, a first id
// gets 1, a second gets 2, and the first asked for again gets 1. The 16-bit result has room for
// 65536 distinct ids, the leading 0 included.
Uint16 _InternPropID(Uint32 id)
{
    std::vector<Uint32>& ids = _PropIDs();
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end())
        return static_cast<Uint16>(found - ids.begin());
    ids.push_back(id);
    return static_cast<Uint16>(ids.size() - 1);
}

// The date of that month and day, a 29 February falling on the 28th in a common year, so that
// a yearly window never lands on an impossible date.
Uint32 _PropDate(Uint32 month, Uint32 day, Uint32 year)
{
    Uint32 number = cPXDate::DayNumberFromDate(month, day, year);
    // A result of 0 marks a date that does not exist, and the loop then steps back a day: 31 April
    // becomes 30 April. It stops at day 28, so a wrong month ends with 0 and not in an endless
    // loop.
    while (number == 0 && day > 28)
        number = cPXDate::DayNumberFromDate(month, --day, year);
    return number;
}

// Exemplars with this property show their state as a frame of their attached models.
constexpr Uint32 kPropModelStateProperty = 0x4a70d491;

// Each attached object that is an animated model. The items are copied first: a model may change
// the attachment while it is told.
template <typename F>
void _ForEachAttachedModel(const cIVYROccupantAttachment* attachment, F&& tell)
{
    if (!attachment || attachment->GetItemCount() <= 0)
        return;
    Sint16 count = attachment->GetItemCount();
    std::vector<cKWRefPtr<cIKWUnknown>> held;
    {
        std::vector<cIKWUnknown*> items(static_cast<std::size_t>(count));
        attachment->GetItems(items.data(), count);
        // The counted pointers keep each item alive to the end of the loop, even if the attachment
        // drops it in the meantime.
        held.assign(items.begin(), items.begin() + count);
    }
    for (const cKWRefPtr<cIKWUnknown>& item : held)
    {
        void* model = nullptr;
        if (!item || !item->QueryInterface(kVYRAnimatedModelIID, &model))
            continue;
        auto* animated = static_cast<cIVYRAnimatedModel*>(model);
        tell(*animated);
        // Gives back the reference that QueryInterface added; the one in held still keeps the
        // model.
        animated->GetDrawable()->Release();
    }
}

} // namespace

cIKWUnknown* cVYRPropOccupant::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupant());
}

cPXMersenneTwister& cVYRPropOccupant::GetRandom()
{
    static cPXMersenneTwister random(PXGetCurrentTime() ^ kRandomSeedMask);
    return random;
}

bool cVYRPropOccupant::QueryInterface(Uint32 iid, void** out)
{
    // Each case casts to the interface asked for before the address becomes a void pointer,
    // because the bases can lie at different addresses in the object. The base class's answer is
    // returned directly, so the AddRef below counts only for the cases handled here.
    if (iid == kVYRPropOccupantIID || iid == kVYRPropOccupantCID)
        *out = static_cast<cIVYRPropOccupant*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return cVYROccupant::QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cVYRPropOccupant::GetPropID() const
{
    const std::vector<Uint32>& ids = _PropIDs();
    return mPropIDIndex < ids.size() ? ids[mPropIDIndex] : 0;
}

void cVYRPropOccupant::SetPropID(Uint32 id)
{
    mPropIDIndex = _InternPropID(id);
}

void cVYRPropOccupant::SetState(Uint8 state)
{
    if (mPropState == state)
        return;
    mPropState = state;
    // A prop that is not yet initialized changes its state without posting a message, though the
    // models below can still get their frame.
    if (IsInitialized())
    {
        cIKWMessageServer* server = KWGetCachedMessageServer();
        cKWRefPtr<cKWMessage> message =
            server ? KWCreateMessage(kVYRMessagePropStateChange) : nullptr;
        if (message)
        {
            cIVYRPropOccupant* self = this;
            message->SetDataPointer(1, self);
            message->SetObject1(self);
            message->SetData(2, state);
            server->Post(message, false);
        }
    }
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    if (properties && properties->HasProperty(kPropModelStateProperty))
        _ForEachAttachedModel(GetAttachment(),
                              [state](cIVYRAnimatedModel& model) { model.SetFrame(state); });
}

bool cVYRPropOccupant::SetTimeOfDayWindow(Float32 startHour, Float32 endHour)
{
    // Tenths of an hour live in a byte: other hours would wrap into a wrong window.
    if (!(startHour >= 0.0f && startHour <= kMaxHour && endHour >= 0.0f && endHour <= kMaxHour))
    {
        KWLogError("Error: cVYRPropOccupant::SetTimeOfDayWindow : Hour outside 0 to 24 "
                   "(%08x)\n",
                   std::bit_cast<Uint32>(startHour >= 0.0f && startHour <= kMaxHour ? endHour
                                                                                    : startHour));
        return false;
    }
    // The cast cuts off rather than rounds: 6.25 is kept as 62 and read back as 6.2. The top hour,
    // 24, gives 240 and still fits the byte.
    mStartHour10 = static_cast<Uint8>(startHour * 10.0f);
    mEndHour10 = static_cast<Uint8>(endHour * 10.0f);
    // Hours that fall in the same tenth leave the time-of-day condition as it was: 8.0 and 8.05
    // both give 80.
    if (mStartHour10 == mEndHour10)
        return true;
    const auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
    if (!clock)
        return true;
    const Float32 now =
        static_cast<Float32>(clock->GetHour()) + static_cast<Float32>(clock->GetMinute()) / 60.0f;
    SetConditionFlag(kVYRPropConditionTimeOfDay, startHour <= now && now <= endHour);
    return true;
}

void cVYRPropOccupant::GetTimeOfDayWindow(Float32& startHour, Float32& endHour) const
{
    startHour = mStartHour10 * 0.1f;
    endHour = mEndHour10 * 0.1f;
}

void cVYRPropOccupant::SetTiming(Uint32 intervalDays, Uint32 durationDays, Uint8 month, Uint8 day)
{
    if (intervalDays == 0)
    {
        mTiming.reset();
        return;
    }
    if (!mTiming)
        mTiming.emplace();
    mTiming->intervalDays = intervalDays;
    mTiming->durationDays = std::max<Uint32>(durationDays, 1);
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!simulator)
        return;
    const Uint32 today = simulator->GetDayNumber();
    const Uint32 year = cPXDate(today).GetYear();
    mTiming->start = _PropDate(month, day, year);
    // A date already past this year is taken from the next: with today 1000 and a start of 990,
    // the start moves to about 1355. A start of today stays and meets the condition at once.
    if (mTiming->start < today)
        mTiming->start = _PropDate(month, day, year + 1);
    mTiming->end = mTiming->start + mTiming->durationDays;
    SetConditionFlag(kVYRPropConditionCalendar, mTiming->start <= today && today <= mTiming->end);
}

// Flips the calendar condition and moves one end of the window each time; mTiming must be set.
// With interval 30, duration 5, start 100 and end 105, switching on moves start to 130 while end
// stays 105 for the window now open. Switching off then sets end to 135 from the start already
// moved, so the order of the two steps matters.
void cVYRPropOccupant::_TurnCalendar()
{
    sTiming& timing = *mTiming;
    if ((mConditions & kVYRPropConditionCalendar) == 0)
    {
        SetConditionFlag(kVYRPropConditionCalendar, true);
        // A yearly window moves by calendar date and not by a number of days, so a leap year does
        // not shift it.
        if (timing.intervalDays == kIntervalYearly)
        {
            Uint32 year = 0, month = 0, day = 0;
            cPXDate(timing.start).GetDateParts(year, month, day);
            timing.start = _PropDate(month, day, year + 1);
        }
        else
            timing.start += timing.intervalDays;
        return;
    }
    SetConditionFlag(kVYRPropConditionCalendar, false);
    timing.end = timing.start + timing.durationDays;
}

void cVYRPropOccupant::SetConditionFlag(Uint8 mask, bool on)
{
    const bool wasMet = (mConditions & kVYRPropConditionsAll) == kVYRPropConditionsAll;
    mConditions = on ? mConditions | mask : mConditions & static_cast<Uint8>(~mask);
    const bool isMet = (mConditions & kVYRPropConditionsAll) == kVYRPropConditionsAll;
    if (isMet == wasMet)
        return;
    // Reached only when the conditions as a whole have changed, so setting a flag that is already
    // set rolls no second time. A failed roll leaves the state alone, and the next roll comes only
    // after some condition has lapsed and all are met again.
    if (!isMet)
        SetState(kVYRPropStateOff);
    else if (GetRandom().Uniform(100) < mChance)
        SetState(kVYRPropStateOn);
}

bool cVYRPropOccupant::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageAnimationTick)
        return true;
    // Paused or sped up, the props animate with the city.
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // The message carries the elapsed time as the bits of a float, so it is cast back bit for bit
    // and not converted. At time scale 2, 50 ms become 100.
    const Float32 elapsedMs = std::bit_cast<Float32>(message->GetData(3)) *
                              (simulator ? simulator->GetTimeScale() : 1.0f);
    _ForEachAttachedModel(GetAttachment(),
                          [elapsedMs](cIVYRAnimatedModel& model) { model.Tick(elapsedMs); });
    return true;
}

bool cVYRPropOccupant::Shutdown()
{
    // After this _TurnCalendar must not run, since it uses mTiming without a check.
    mTiming.reset();
    return cVYROccupant::Shutdown();
}

void cVYRPropOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy(std::begin(mBoundsMin), std::end(mBoundsMin), minimum);
    std::copy(std::begin(mBoundsMax), std::end(mBoundsMax), maximum);
}

bool cVYRPropOccupant::GetAuxiliaryID(Uint32& id) const
{
    if (mAuxiliaryID == kNoAuxiliaryID)
        return false;
    id = mAuxiliaryID;
    return true;
}

bool cVYRPropOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    // Saves the id itself and not its index: the index depends on the order in which ids were
    // first met in this run and would mean another prop in the next.
    stream.WriteUint32(GetPropID());
    for (Float32 value : mBoundsMin)
        stream.WriteFloat32(value);
    for (Float32 value : mBoundsMax)
        stream.WriteFloat32(value);
    stream.WriteSint8(mOrientation);
    stream.WriteUint8(mPropState);
    stream.WriteUint8(mStartHour10);
    stream.WriteUint8(mEndHour10);
    stream.WriteUint8(mTiming ? 1 : 0);
    if (mTiming)
    {
        stream.WriteUint32(mTiming->intervalDays);
        stream.WriteUint32(mTiming->durationDays);
        stream.WriteUint32(mTiming->start);
        stream.WriteUint32(mTiming->end);
    }
    stream.WriteUint8(mChance);
    stream.WriteUint8(mPlacementKind);
    stream.WriteUint32(mAuxiliaryID);
    stream.WriteUint8(mConditions);
    return !stream.IsFailed();
}

bool cVYRPropOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRPropOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    Uint32 propID = 0;
    stream.ReadUint32(&propID);
    SetPropID(propID);
    for (Float32& value : mBoundsMin)
        stream.ReadFloat32(&value);
    for (Float32& value : mBoundsMax)
        stream.ReadFloat32(&value);
    stream.ReadSint8(&mOrientation);
    // Goes straight into the field and not through SetState, so loading posts no message and sets
    // no model frame here.
    stream.ReadUint8(&mPropState);
    stream.ReadUint8(&mStartHour10);
    stream.ReadUint8(&mEndHour10);
    Uint8 hasTiming = 0;
    stream.ReadUint8(&hasTiming);
    mTiming.reset();
    if (hasTiming)
    {
        mTiming.emplace();
        stream.ReadUint32(&mTiming->intervalDays);
        stream.ReadUint32(&mTiming->durationDays);
        stream.ReadUint32(&mTiming->start);
        stream.ReadUint32(&mTiming->end);
    }
    stream.ReadUint8(&mChance);
    stream.ReadUint8(&mPlacementKind);
    stream.ReadUint32(&mAuxiliaryID);
    // Older records end before this byte. Counting all conditions as met keeps their saved state
    // in place until one of them lapses, which then switches the prop off.
    if (version > kVersionWithoutConditions)
        stream.ReadUint8(&mConditions);
    else
        mConditions = kVYRPropConditionsAll;
    return !stream.IsFailed();
}
