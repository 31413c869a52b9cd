/*
 * Runs a city's calendar and shares out frame time to event and idle subscribers. Each idle call
 * measures the time since the last one, sets a budget, and loops over a clock step, event delivery
 * and idle slices until the budget is spent. The clock step marks what is due in the event table,
 * advances the date and posts messages; the table does the delivering. Ordinary and hidden pause
 * counts stop the clock, and an emergency pause adds a lock on speed and unpausing. Init must run
 * before the loop does, and it leaves a hidden pause that the post-city-init message lifts.
 */
#include "simulation/driver/cVYRSimulator.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/cKWVariant.h"
#include "util/cPXCommandLine.h"
#include "util/cPXThread.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kSimulatorTuningType = 0x6534284a;
constexpr Uint32 kSimulatorTuningGroup = 0xe7e2c2db;
constexpr Uint32 kSimulatorDayIntervalsProperty = 0x89590e6d;
constexpr Uint32 kSimulatorTimeScaleProperty = 0x89590e6e;
// The least time a day takes at each speed, in the units of the day timer. The slowest speed comes
// first.
constexpr Uint32 kSimulatorDefaultDayIntervals[cVYRSimulator::kSpeedCount] = {5000, 1000, 100};
constexpr Uint32 kSimulatorFrameRates[cVYRSimulator::kSpeedCount] = {30, 20, 15};
// Indexed by GetTimeScale: entry 0 is for an ordinary pause, the next ones for the speeds in
// order, and the last for an emergency pause.
constexpr Float32 kSimulatorDefaultTimeScale[cVYRSimulator::kTimeScaleEntries] = {0.0f, 1.0f, 1.5f,
                                                                                  2.0f, 1.0f};
constexpr Uint32 kSimulatorEmergencyScaleEntry = 4;
constexpr Uint32 kSimulatorDateFields = 6;
constexpr const char* kSimulatorDateFieldNames[kSimulatorDateFields] = {
    "year", "month", "day of month", "day of week", "day of year", "number"};

Float32 gSimulatorMillisecondsPerCycle = 1.0f;

// The date command lives as long as the program: a script that asks for the date where no
// city runs, on the region screen say, is answered 2 and given no date, rather than left calling
// a function that went with the city. The driver of the city that runs answers it.
cVYRSimulator* gDateDriver = nullptr;

class cDateCommandTarget final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        return true;
    }
    // The target is a static object, so the counts are constants: neither call changes anything,
    // and Release never reports zero.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        if (gDateDriver)
            return gDateDriver->DoMessage(message);
        if (auto* output = message->GetDataAs<cKWCommandParameters>(2))
            output->SetResult(kKWCommandStatusFailed);
        return true;
    }
};

cDateCommandTarget gDateCommandTarget;

} // namespace

void cVYRSimulator::PublishCalibration(Float32 millisecondsPerCycle)
{
    // An estimate that is zero or not finite would make every slice endless or empty, so the
    // last good pair stays.
    if (!std::isfinite(millisecondsPerCycle) || !(millisecondsPerCycle > 0.0f))
        return;
    // The reciprocal of a tiny positive rate can overflow to infinity, as 1 / 1e-39 does in a
    // float. It is tested before either value is stored, so the two change together or not at all.
    const Float32 cyclesPerMillisecond = 1.0f / millisecondsPerCycle;
    if (!std::isfinite(cyclesPerMillisecond))
        return;
    gSimulatorMillisecondsPerCycle = millisecondsPerCycle;
    VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
}

// Gives the tables and the date usable values without touching any service; the tuning resource is
// consulted later, by Init.
cVYRSimulator::cVYRSimulator() : cKWSystemService(kVYRSimulatorSysServiceId, kServicePriority)
{
    std::copy(std::begin(kSimulatorDefaultDayIntervals), std::end(kSimulatorDefaultDayIntervals),
              mDayIntervals);
    mTimeScale.assign(std::begin(kSimulatorDefaultTimeScale), std::end(kSimulatorDefaultTimeScale));
    mDate.SetDate(1, 1, 2000);
    PublishCalibration(mCalibrator.mRate);
}

cVYRSimulator::~cVYRSimulator()
{
    // A driver released while initialised leaves no registration pointing at it.
    Shutdown();
}

cIKWUnknown* cVYRSimulator::Create()
{
    return static_cast<cIVYRSimulator*>(new cVYRSimulator());
}

Float32 cVYRSimulator::GetMillisecondsPerCycle()
{
    return gSimulatorMillisecondsPerCycle;
}

// ---- Reference counting

bool cVYRSimulator::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kVYRSimulatorIID:
            *out = static_cast<cIVYRSimulator*>(this);
            break;
        case kKWSerializableObjectIID:
            *out = static_cast<cIKWSerializableObject*>(this);
            break;
        case kKWSystemServiceIID:
            *out = static_cast<cIKWSystemService*>(this);
            break;
        // Answered through the same base as the simulator id, so that callers who ask for the
        // unknown interface can compare the pointers for identity.
        case kKWUnknownIID:
            *out = static_cast<cIVYRSimulator*>(this);
            break;
        default:
            return false;
    }
    // Only a known id gets here; a refused one leaves both the count and *out as they were.
    AddRef();
    return true;
}

Uint32 cVYRSimulator::AddRef()
{
    return cKWSystemService::AddRef();
}

Uint32 cVYRSimulator::Release()
{
    return cKWSystemService::Release();
}

// ---- Start and stop

bool cVYRSimulator::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    // Assigned, not counted up: the driver begins with exactly one hidden pause, which DoMessage
    // lifts on kVYRMessagePostCityInit. Nothing is posted here, so listeners first hear of this
    // pause when it ends.
    mHiddenPauseCount = 1;
    _ReadTuning();
    if (!mpMessageServer)
    {
        KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessageServer);
        if (mpMessageServer)
            mpMessageServer->AddTarget(static_cast<cIKWMessageTarget*>(this),
                                       kVYRMessagePostCityInit);
    }
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->RegisterCommand(kDateCommand, "GetSimulationDate", "field:word...",
                                  &gDateCommandTarget);
    gDateDriver = this;
    mEvents.ResetCursors();
    // A speed may already be held, from a record for instance. It is applied directly, because
    // SetZurSpeed skips a speed equal to the current one and would leave the day interval and
    // frame rate that belong to it unset.
    if (mSpeed == kSpeedUnset)
        SetZurSpeed(0);
    else
        _ApplySpeed(mSpeed);
    mDayTimer.Resume();
    mFrameGapTimer.Resume();
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->AddSystemService(static_cast<cIKWSystemService*>(this));
        frameWork->AddIdleService(static_cast<cIKWSystemService*>(this));
    }
    _RegisterCheatCodes(true);
    return true;
}

// Undoes Init and does nothing when the driver is not initialised, so the destructor can call it
// after an explicit shutdown. Date and speed return to their starting values, so a later Init asks
// for speed 0 and not for the last one used.
bool cVYRSimulator::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared before anything is released: if dropping the last reference below runs the
    // destructor, its own call of Shutdown returns at once.
    mbInitialized = false;
    _RegisterCheatCodes(false);
    mDate.SetDate(1, 1, 2000);
    mSpeed = kSpeedUnset;
    mEvents.ClearAll();
    if (mpMessageServer)
    {
        mpMessageServer->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                      kVYRMessagePostCityInit);
        mpMessageServer.Reset();
    }
    // Another driver may have initialised since; its pointer must stay, so only our own is
    // cleared.
    if (gDateDriver == this)
        gDateDriver = nullptr;
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        // The framework's reference may be the last one; the driver stays alive until the
        // removal has returned. A driver being destroyed has no reference left to take.
        const cKWRefPtr<cIVYRSimulator> hold(mRefCount > 0 ? this : nullptr);
        frameWork->RemoveIdleService(static_cast<cIKWSystemService*>(this));
        frameWork->RemoveSystemService(static_cast<cIKWSystemService*>(this));
    }
    // The hold has ended and the driver may be destroyed by now, so no member may be touched from
    // here on.
    return true;
}

void cVYRSimulator::_RegisterCheatCodes(bool add)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats)
        return;
    cIKWMessageTarget* target = this;
    if (!add)
    {
        // Both codes are taken back without asking the developer flag, so removal does not depend
        // on the flag having the value it had when they were added.
        cheats->RemoveNotificationTarget(target, kQRTCode);
        cheats->RemoveNotificationTarget(target, kRunYearCode);
        cheats->UnregisterCheatCode(kQRTCode);
        cheats->UnregisterCheatCode(kRunYearCode);
        return;
    }
    cheats->RegisterCheatCode(kQRTCode, cPXString("QRT"));
    cheats->AddNotificationTarget(target, kQRTCode);
    const cIVYRApp* app = VYRGetCachedApp();
    if (app && app->GetDeveloperFlag())
    {
        cheats->RegisterCheatCode(kRunYearCode, cPXString("RunYear"));
        cheats->AddNotificationTarget(target, kRunYearCode);
    }
}

// Day intervals go back to their defaults before the lookup, so a missing manager, exemplar or
// property still leaves usable numbers. An interval table counts only if it has exactly one entry
// per speed. Without an exemplar the time scales keep what they held.
void cVYRSimulator::_ReadTuning()
{
    std::copy(std::begin(kSimulatorDefaultDayIntervals), std::end(kSimulatorDefaultDayIntervals),
              mDayIntervals);
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kSimulatorTuningType, kSimulatorTuningGroup, kTuningInstance);
    if (!manager || !manager->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    std::vector<Uint32> intervals;
    if (GetPropertyUint32Array(set, kSimulatorDayIntervalsProperty, intervals) &&
        intervals.size() == kSpeedCount)
        std::copy(intervals.begin(), intervals.end(), mDayIntervals);
    mTimeScale.assign(std::begin(kSimulatorDefaultTimeScale), std::end(kSimulatorDefaultTimeScale));
    // A shorter table replaces the entries it has; the others keep their defaults, so every
    // speed and state finds one.
    std::vector<Float32> scale;
    if (GetPropertyFloat32Array(set, kSimulatorTimeScaleProperty, scale))
    {
        // With the default table, a tuning of {0, 2} gives 0, 2, 1.5, 2, 1. A table that is long
        // enough replaces the vector whole, and any entries beyond the last index GetTimeScale
        // uses are never read.
        if (scale.size() < kTimeScaleEntries)
            std::copy(scale.begin(), scale.end(), mTimeScale.begin());
        else
            mTimeScale = scale;
    }
}

// ---- Date

void cVYRSimulator::GetDefaultStartDate(cIPXDate& date) const
{
    date.SetDate(1, 1, 2000);
}

// Day of year comes before day of week here, while the field table of _DoDateCommand has them the
// other way round. A null pointer skips its part.
void cVYRSimulator::GetDateParts(Uint32* year, Uint32* month, Uint32* dayOfMonth, Uint32* dayOfYear,
                                 Uint32* dayOfWeek) const
{
    if (year)
        *year = mDate.GetYear();
    if (month)
        *month = mDate.GetMonth();
    if (dayOfMonth)
        *dayOfMonth = mDate.GetDay();
    if (dayOfYear)
        *dayOfYear = mDate.GetDayOfYear();
    if (dayOfWeek)
        *dayOfWeek = mDate.GetDayOfWeek();
}

// ---- Pauses

void cVYRSimulator::_Post(Uint32 type, Uint32 data1, Uint32 data3)
{
    // Before Init has found the server, and after Shutdown has dropped it, the state still changes
    // but no message goes out.
    if (!mpMessageServer)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!message)
        return;
    message->SetData1(data1);
    // The second word is always 0. Listeners find the new state, speed or day number in the first
    // word, and for calendar messages the day of year, week, month or year in the third.
    message->SetData2(0);
    message->SetData3(data3);
    mpMessageServer->Post(message.get(), false);
}

// Pauses nest, so that several callers can hold the city at once, and only the step from 0 to 1 is
// announced. After two calls of Pause, the first Unpause posts nothing and the second posts the
// change.
void cVYRSimulator::Pause()
{
    if (++mPauseCount == 1)
        _Post(kVYRMessageZurPauseChange, 1);
}

// Counted apart from mPauseCount because it stops more: under a hidden pause OnIdle runs neither
// the clock nor the idle slices, while an ordinary pause keeps the idle slices going.
void cVYRSimulator::HiddenPause()
{
    if (++mHiddenPauseCount == 1)
        _Post(kVYRMessageZurHiddenPauseChange, 1);
}

// Takes an ordinary pause too, so the clock stops by the usual path, and then sets the lock under
// which Unpause and SetZurSpeed change nothing.
void cVYRSimulator::EmergencyPause()
{
    Pause();
    mbUnpauseAllowed = false;
    if (++mEmergencyPauseCount == 1)
        _Post(kVYRMessageZurEmergencyPauseChange, 1);
}

void cVYRSimulator::Unpause()
{
    if (!mbUnpauseAllowed)
        return;
    if (--mPauseCount == 0)
        _Post(kVYRMessageZurPauseChange, 0);
}

void cVYRSimulator::HiddenUnpause()
{
    if (--mHiddenPauseCount == 0)
        _Post(kVYRMessageZurHiddenPauseChange, 0);
}

void cVYRSimulator::EmergencyUnpause()
{
    // Must come before Unpause, which would otherwise return without lowering the count that
    // EmergencyPause raised.
    mbUnpauseAllowed = true;
    Unpause();
    if (--mEmergencyPauseCount == 0)
        _Post(kVYRMessageZurEmergencyPauseChange, 0);
}

bool cVYRSimulator::IsAnyPaused() const
{
    return mPauseCount > 0 || mHiddenPauseCount > 0 || mEmergencyPauseCount > 0;
}

// ---- Subscriptions

bool cVYRSimulator::AddZurEventNotification(cIKWMessageTarget* target, Uint32 kind,
                                            const cIKWString& name, Uint32 modeFlags)
{
    return mEvents.Add(target, kind, name, modeFlags, mbCityEstablished);
}

bool cVYRSimulator::RemoveAllZurEventNotifications(cIKWMessageTarget* target)
{
    return mEvents.RemoveAll(target);
}

bool cVYRSimulator::RemoveZurEventNotification(cIKWMessageTarget* target, Uint32 kind)
{
    return mEvents.Remove(target, kind);
}

bool cVYRSimulator::ClearZurEventNotifications(Uint32 kind)
{
    return mEvents.Clear(kind);
}

bool cVYRSimulator::ClearAllZurEventNotifications()
{
    mEvents.ClearAll();
    return true;
}

void cVYRSimulator::GetZurEventNotificationNames(std::vector<cPXString>& names) const
{
    mEvents.GetNames(names);
}

bool cVYRSimulator::IsZurEventNotificationEnabled(const cIKWString& name) const
{
    return mEvents.IsEnabled(name);
}

void cVYRSimulator::EnableZurEventNotifications(const cIKWString& name, bool enable)
{
    mEvents.Enable(name, enable);
}

void cVYRSimulator::SetCityEstablished(bool established)
{
    if (established == mbCityEstablished)
        return;
    mbCityEstablished = established;
    mEvents.SetEstablished(established);
}

// ---- Speed

bool cVYRSimulator::SetZurSpeed(Sint32 speed)
{
    // The answer tells whether the lock let the request through. It is true as well when the speed
    // was already set, or lies outside the table and is left unchanged by _ApplySpeed.
    if (!mbUnpauseAllowed)
        return false;
    if (speed != mSpeed)
        _ApplySpeed(speed);
    return true;
}

void cVYRSimulator::_ApplySpeed(Sint32 speed)
{
    if (speed < 0 || speed >= static_cast<Sint32>(kSpeedCount))
        return;
    mTargetFrameRate = kSimulatorFrameRates[speed];
    mSpeed = speed;
    mDayInterval = mDayIntervals[speed];
    // The day under way gets the whole new interval: going from an interval of 5000 to one of 1000
    // after 4000 have passed means waiting another 1000.
    mDayTimer.Start();
    _Post(kVYRMessageZurSpeedChange, static_cast<Uint32>(speed));
}

Float32 cVYRSimulator::GetTimeScale() const
{
    // The vehicle manager has no special mode, so only an emergency pause picks that entry.
    Uint32 entry = 1;
    // The emergency test comes first because an emergency pause also raises mPauseCount, which
    // would pick entry 0. Otherwise speed 2 gives entry 3, which is 2.0 by default, and a speed
    // outside the table falls back to entry 1.
    if (mEmergencyPauseCount > 0)
        entry = kSimulatorEmergencyScaleEntry;
    else if (mPauseCount > 0)
        entry = 0;
    else if (mSpeed >= 0 && mSpeed < static_cast<Sint32>(kSpeedCount))
        entry = static_cast<Uint32>(mSpeed) + 1;
    return mTimeScale[entry];
}

// ---- The per-frame run

bool cVYRSimulator::OnIdle(Uint32)
{
    // Done on every call, even when the driver is paused or not initialised, so the published rate
    // follows the calibrator.
    mCalibrator.Update();
    PublishCalibration(mCalibrator.mRate);

    // The timer was last started at the end of the previous call, so the gap is what the rest of
    // the frame took, without the time spent in here.
    const Uint32 gap = mFrameGapTimer.GetElapsedTime();
    mFrameGapTimer.Start();
    const Uint32 rate =
        mPauseCount > 0 || mHiddenPauseCount > 0 ? kPausedFrameRate : mTargetFrameRate;
    // Whole milliseconds, so a rate of 30 gives 33. The 64-bit arithmetic keeps a very long gap
    // plus the floor from wrapping in the comparison below.
    const Uint64 period = 1000 / rate;
    // A paused city's clock stands: its frame takes what is left of the period and no floor,
    // so that a frame slower to draw than the period is not lengthened by idle work.
    const bool paused = mPauseCount > 0 && mHiddenPauseCount <= 0;
    // With a period of 50 and a gap of 70, a paused frame gets 0 and any other frame
    // kMinimumFrameBudget. Comparing first keeps the unsigned subtraction from wrapping.
    if (paused)
        mFrameBudget = period > gap ? static_cast<Uint32>(period - gap) : 0;
    else
        mFrameBudget = period > Uint64{gap} + kMinimumFrameBudget
                           ? static_cast<Uint32>(period - gap)
                           : kMinimumFrameBudget;

    // mbBusy keeps a nested OnIdle, made from inside a subscriber's handler, from starting a
    // second loop over the same table. Such a call still refreshes the calibration, the budget and
    // the gap timer.
    if (mbInitialized && !mbBusy && paused)
    {
        // One turn of the idle slices, then the rest of the period is slept rather than spent
        // asking the clock over and over whether it has passed.
        mbBusy = true;
        mLoopTimer.Start();
        const cVYRZurEventTable::sPass pass{mLoopTimer, mFrameBudget, true};
        mEvents.RunIdle(GetDayNumber(), pass);
        const Uint32 spent = mLoopTimer.GetElapsedTime();
        // The test also guards the unsigned subtraction. With a budget of 33 and 5 spent, the
        // sleep is 28000 microseconds.
        if (spent < mFrameBudget)
            PXSleepMicroseconds((mFrameBudget - spent) * 1000, false);
        mbBusy = false;
    }
    else if (mbInitialized && !mbBusy)
    {
        mbBusy = true;
        mLoopTimer.Start();
        // The test is at the bottom so that one turn runs whatever the budget; a frame that is
        // already late still moves the clock.
        do
        {
            // Looked at on every turn, since a handler may have raised a hidden pause during the
            // last one. Leaving the loop avoids spinning through the rest of the budget with
            // nothing to do.
            if (mHiddenPauseCount > 0)
                break;
            // Built anew each turn because the ordinary pause may also have changed since the last
            // one.
            const cVYRZurEventTable::sPass pass{mLoopTimer, mFrameBudget, mPauseCount > 0};
            if (mPauseCount <= 0)
            {
                _ClockStep();
                mEvents.DeliverEvents(GetDayNumber(), pass);
            }
            // The events just delivered may have raised a hidden pause, and then the idle slices
            // must not run in this turn either.
            if (mHiddenPauseCount <= 0)
                mEvents.RunIdle(GetDayNumber(), pass);
        } while (mLoopTimer.GetElapsedTime() < mFrameBudget);
        mbBusy = false;
    }
    mFrameGapTimer.Start();
    return true;
}

// Advances the calendar by one day at most. Minutes and hours are counters that move as fast as
// their subscribers finish, while a day also needs mDayInterval to pass. The fired marks are
// cleared first and set again for what begins now; OnIdle calls DeliverEvents right after.
void cVYRSimulator::_ClockStep()
{
    mEvents.ClearFired();
    // While either of these kinds has records, the calendar stands still, with all marks cleared.
    if (mEvents.HasRecords(kVYRZurBegin) || mEvents.HasRecords(kVYRZurEmergencyTime))
        return;
    const bool intervalPassed = mDayTimer.GetElapsedTime() >= mDayInterval;
    // Worked out on a copy, so that the week, month and year that would begin can be checked
    // before mDate moves.
    cPXDateValue tomorrow(mDate.GetDayNumber());
    tomorrow.AddDay();
    const bool weekBegins = tomorrow.GetDayOfWeek() == 1;
    const bool monthBegins = tomorrow.GetDay() == 1;
    const bool yearBegins = monthBegins && tomorrow.GetMonth() == 1;

    if (mEvents.IsDone(kVYRZurNewMinute))
    {
        // Without minute subscribers the counter jumps to 60 and the hour can follow in this same
        // step; with them it takes 60 rounds, each begun only when the one before is done.
        if (!mEvents.HasRecords(kVYRZurNewMinute))
            mEvents.SetValue(kVYRZurNewMinute, 60);
        else
        {
            mEvents.SetFired(kVYRZurNewMinute, true);
            mEvents.SetValue(kVYRZurNewMinute, mEvents.GetValue(kVYRZurNewMinute) + 1);
        }
    }
    if (mEvents.GetValue(kVYRZurNewMinute) >= 60 && mEvents.IsDone(kVYRZurNewHour))
    {
        mEvents.SetValue(kVYRZurNewMinute, 0);
        // The same shortcut: without hour subscribers 24 is reached at once, so that when minutes
        // have none either, the interval alone paces the day.
        if (!mEvents.HasRecords(kVYRZurNewHour))
            mEvents.SetValue(kVYRZurNewHour, 24);
        else
        {
            mEvents.SetFired(kVYRZurNewHour, true);
            mEvents.SetValue(kVYRZurNewHour, mEvents.GetValue(kVYRZurNewHour) + 1);
        }
    }
    // The day waits for the hours, for the interval, and for subscribers of every kind it would
    // start: on 31 December those of the month and the year must be done too. Returning keeps the
    // counters, so the next step tries again. Hours may run past 24 meanwhile, hence the
    // comparison with < and not with equality.
    if (mEvents.GetValue(kVYRZurNewHour) < 24 || !intervalPassed ||
        !mEvents.IsDone(kVYRZurNewDay) || (weekBegins && !mEvents.IsDone(kVYRZurNewWeek)) ||
        (monthBegins && !mEvents.IsDone(kVYRZurNewMonth)) ||
        (yearBegins && !mEvents.IsDone(kVYRZurNewYear)))
        return;

    mEvents.SetValue(kVYRZurNewHour, 0);
    mDayTimer.Start();
    mEvents.SetFired(kVYRZurNewDay, true);
    // The date moves before any value or message is built from it, so everything below describes
    // the new day.
    mDate.AddDay();
    const Uint32 day = mDate.GetDayNumber();
    mEvents.SetValue(kVYRZurNewDay, mDate.GetDayOfYear());
    // Messages are posted in the order day, week, month, year, each with the new day number in its
    // first word.
    _Post(kVYRMessageZurNewDay, day, mDate.GetDayOfYear());
    if (mDate.GetDayOfWeek() == 1)
    {
        mEvents.SetFired(kVYRZurNewWeek, true);
        // Weeks of the year count from 1: a week that begins on day 7 gives 6 / 7 + 1 = 1, and one
        // on day 8 gives 7 / 7 + 1 = 2.
        mEvents.SetValue(kVYRZurNewWeek, (mDate.GetDayOfYear() - 1) / 7 + 1);
        _Post(kVYRMessageZurNewWeek, day, mEvents.GetValue(kVYRZurNewWeek));
    }
    if (mDate.GetDay() == 1)
    {
        mEvents.SetFired(kVYRZurNewMonth, true);
        mEvents.SetValue(kVYRZurNewMonth, mDate.GetMonth());
        _Post(kVYRMessageZurNewMonth, day, mDate.GetMonth());
        if (mDate.GetMonth() == 1)
        {
            mEvents.SetFired(kVYRZurNewYear, true);
            mEvents.SetValue(kVYRZurNewYear, mDate.GetYear());
            _Post(kVYRMessageZurNewYear, day, mDate.GetYear());
        }
    }
}

// ---- Messages

bool cVYRSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            // The driver unsubscribes on the first arrival, so the message lifts only the one
            // hidden pause that Init set.
            if (mpMessageServer)
                mpMessageServer->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                              kVYRMessagePostCityInit);
            HiddenUnpause();
            break;
        case kVYRMessageCheatCode:
            _DoCheatCode(message->GetData1(), message->GetDataAs<cIKWString>(2));
            break;
        case kDateCommand:
            _DoDateCommand(message->GetDataAs<cKWCommandParameters>(1),
                           message->GetDataAs<cKWCommandParameters>(2));
            break;
        default:
            break;
    }
    return true;
}

void cVYRSimulator::_DoCheatCode(Uint32 code, const cIKWString* text)
{
    if (!text)
        return;
    const cPXCommandLine words(text->ToChar());
    // Word 0 is the code itself, so "QRT 25" has two words and asks for 25 frames a second. The
    // rate lasts until the next _ApplySpeed, which puts back the one from the table.
    if (code == kQRTCode && words.GetArgumentCount() >= 2)
    {
        // A word that is no number would leave no frame rate to divide by.
        const Uint32 rate = words.GetArgumentAsUint32(1);
        mTargetFrameRate = rate >= 1 ? rate : 1;
    }
    else if (code == kRunYearCode && words.GetArgumentCount() >= 3)
    {
        // The fourth word, the year, may be left out; the current year then stands in.
        const Uint32 year =
            words.GetArgumentCount() >= 4 ? words.GetArgumentAsUint32(3) : mDate.GetYear();
        // An impossible date leaves the calendar where it was.
        cPXDateValue wanted;
        if (!wanted.SetDate(words.GetArgumentAsUint32(1), words.GetArgumentAsUint32(2), year))
            return;
        mDate.SetDayNumber(wanted.GetDayNumber());
        // Runs one step at once, even in a paused city, since the pause is tested in OnIdle and
        // not in the step. If a day can begin, the calendar ends up one day after the date asked
        // for.
        _ClockStep();
    }
}

void cVYRSimulator::_DoDateCommand(const cKWCommandParameters* input, cKWCommandParameters* output)
{
    if (!input || !output)
        return;
    const Uint32 fields[kSimulatorDateFields] = {mDate.GetYear(),      mDate.GetMonth(),
                                                 mDate.GetDay(),       mDate.GetDayOfWeek(),
                                                 mDate.GetDayOfYear(), mDate.GetDayNumber()};
    // Each input word is looked up among the field names and its value written at the same index
    // of the output. The first word that matches none ends the command: "year", "bogus", "month"
    // yields one value, the year.
    for (Uint32 index = 0; index < kSimulatorDateFields; ++index)
    {
        Uint32 field = 0;
        while (
            field < kSimulatorDateFields &&
            !input->MatchesText(static_cast<Sint32>(index), kSimulatorDateFieldNames[field], true))
            ++field;
        if (field == kSimulatorDateFields)
            return;
        output->SetValue(index, cKWVariant(fields[field]));
    }
}

// ---- Record

bool cVYRSimulator::Write(cIKWWriteStream& stream)
{
    // The order and widths written here are what Read relies on, so a change to them needs a new
    // version and a branch there. The hidden and emergency pause counts are not part of the
    // record.
    stream.WriteUint16(kRecordVersion);
    stream.WriteUint8(mbBusy ? 1 : 0);
    stream.WriteUint8(mbCityEstablished ? 1 : 0);
    stream.WriteSint32(mPauseCount);
    stream.WriteSint32(mSpeed);
    stream.WriteSint32(mCityValue);
    stream.WriteUint32(mFrameBudget);
    // The number of kinds is not stored, so a change of kVYRZurEventKindCount changes the layout
    // of the record as well.
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
    {
        stream.WriteUint32(mEvents.GetValue(kind));
        stream.WriteUint8(mEvents.IsFired(kind) ? 1 : 0);
    }
    stream.WriteUint32(mDate.GetDayNumber());
    return !stream.IsFailed();
}

bool cVYRSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A newer record is refused before any member has changed; older ones are accepted.
    if (version > kRecordVersion)
    {
        KWLogError("Error: cVYRSimulator::Read : Record version not known (%08x)\n", version);
        return false;
    }
    // The busy flag of a record is never honoured: set, it would stop the loaded driver for good.
    Uint8 busy = 0;
    Uint8 established = 0;
    stream.ReadUint8(&busy);
    stream.ReadUint8(&established);
    mbCityEstablished = established != 0;
    // The count holds the pauses of whatever paused the city when it was saved, the save's own
    // among them; none of them is there to lift its pause again. A paused city opens paused
    // once, so that one press starts it, and a negative count from a damaged file runs.
    Sint32 pauses = 0;
    stream.ReadSint32(&pauses);
    mPauseCount = std::clamp(pauses, 0, 1);
    // Only the number is taken here. The day interval and frame rate that go with it are set by
    // _ApplySpeed, which Init calls for a speed already held.
    stream.ReadSint32(&mSpeed);
    stream.ReadSint32(&mCityValue);
    stream.ReadUint32(&mFrameBudget);
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
    {
        Uint32 value = 0;
        Uint8 fired = 0;
        stream.ReadUint32(&value);
        stream.ReadUint8(&fired);
        mEvents.SetValue(kind, value);
        mEvents.SetFired(kind, fired != 0);
    }
    // Records before version 4 hold a timer at this place. It is read into a throwaway object just
    // to bring the stream to the day number behind it.
    if (version < 4)
    {
        cPXTimer skipped;
        VYRReadTimer(stream, skipped);
    }
    Uint32 day = 0;
    stream.ReadUint32(&day);
    mDate.SetDayNumber(day);
    // Failure is asked for once, at the end, so when this returns false the members may already
    // hold part of the record.
    return !stream.IsFailed();
}
