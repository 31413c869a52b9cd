/*
 * Runs a 24-hour game clock, kept as seconds since midnight, by turning elapsed real time and a
 * speed factor into clock steps on each framework tick. A second, displayed time follows the clock
 * or is held at noon or midnight, depending on the display mode. Changes of the hour and of
 * five-minute marks are posted as messages, separately for the two times. Two independent pause
 * counts stop the clock while either is above zero. Init and Shutdown add and remove the clock as
 * a system and tick service, and Write and Read keep its state in a save.
 */
#include "advisors/clock/cVYR24HourClock.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

const cKWPersistResourceKey kClockTuningKey(0x6534284a, 0xe7e2c2db, 0xe9590e52);
constexpr Uint32 kClockSpeedProperty = 0x897e709f;
constexpr Uint32 kClockNightStartProperty = 0x09b73421;
constexpr Uint32 kClockNightEndProperty = 0x09b73422;
// The words the player types; the second takes "pause", "resume" or "magnify" and a speed.
constexpr const char* kClockHourCheatWord = "VarnholtHour";
constexpr const char* kClockControlCheatWord = "VarnholtClock";
// One real step is worth at most this many clock seconds; a longer stall is dropped.
constexpr Uint32 kClockLongestStep = 1200;
// A step has to exceed this many clock seconds: 60 still waits, 61 is applied.
constexpr Uint32 kClockShortestStep = 60;

// Float to unsigned without the undefined conversion of NaN, negatives or huge values.
Uint32 ClockSaturatedUint32(Float64 value)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<Uint32>(value);
}

} // namespace

cVYR24HourClock::cVYR24HourClock() : cKWSystemService(kVYR24HourClockSysServiceId, kPriority) {}

cIKWUnknown* cVYR24HourClock::Create()
{
    cKWFrameWork* frameWork = KWFrameWork();
    void* running = nullptr;
    if (frameWork &&
        frameWork->GetSystemService(kVYR24HourClockSysServiceId, kVYR24HourClockIID, &running))
    {
        // The factory's caller adds its own reference.
        auto* clock = static_cast<cIVYR24HourClock*>(running);
        // QueryInterface produces this IID's pointer as a cIVYR24HourClock, so it is read back as
        // that type before the cast down. With several bases, going straight from void could give
        // a wrong address.
        auto* object = static_cast<cVYR24HourClock*>(clock);
        // Undoes the reference the lookup took. The count is lowered by hand because Release would
        // destroy the clock if it were the last one.
        --object->mRefCount;
        return clock;
    }
    return static_cast<cIVYR24HourClock*>(new cVYR24HourClock());
}

bool cVYR24HourClock::QueryInterface(Uint32 iid, void** out)
{
    // The class has several bases, so each IID needs its own cast to the right one. A refused IID
    // leaves out untouched and adds no reference.
    if (iid == kVYR24HourClockIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYR24HourClock*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYR24HourClock::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYR24HourClock::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Reached when the Shutdown below makes others release the clock. It never deletes a second
    // time, and it stops at zero so the unsigned count cannot wrap.
    if (mbShuttingDown)
        return mRefCount > 0 ? --mRefCount : 0;
    // Shutdown lets go of the framework's references, which must only count down here.
    mbShuttingDown = true;
    Shutdown();
    delete this;
    return 0;
}

// ---- Start and end

bool cVYR24HourClock::Init()
{
    if (mbInitialised)
        return true;
    // Set first: adding the service to a running framework starts it, which calls Init again.
    mbInitialised = true;
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->AddSystemService(this);
        frameWork->AddTickService(this);
    }
    _RegisterCheatCodes(true);
    // A clock that already has a pause count does not start its timer; the last resume does that.
    if (mPauseCountA <= 0 && mPauseCountB <= 0)
        mTimer.Start();
    _ReadTuning();
    return true;
}

bool cVYR24HourClock::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared before the rest, so a Shutdown reached again from inside the calls below returns at
    // once.
    mbInitialised = false;
    mTimer.Reset();
    mClockTime = 0;
    _RegisterCheatCodes(false);
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        // Keeps the clock alive while the framework lets go of it.
        if (!mbShuttingDown)
            AddRef();
        // Undoes the two additions made in Init, in reverse order.
        frameWork->RemoveTickService(this);
        frameWork->RemoveSystemService(this);
        if (!mbShuttingDown)
            Release();
    }
    return true;
}

// Without the resource manager, the exemplar or its property set, the speed and night hours keep
// their present values.
void cVYR24HourClock::_ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kClockTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // Starts from the present speed and goes back through SetSpeed, so a tuned value is held to
    // the speed range too.
    Float32 speed = mSpeed;
    GetPropertyFloat32(tuning, kClockSpeedProperty, speed);
    SetSpeed(speed);
    GetPropertyUint32(tuning, kClockNightStartProperty, mNightStartHour);
    GetPropertyUint32(tuning, kClockNightEndProperty, mNightEndHour);
}

void cVYR24HourClock::_RegisterCheatCodes(bool add)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats)
        return;
    // The targets are added and removed through this same base pointer, so that removal names the
    // address that was registered.
    cIKWMessageTarget* target = this;
    if (add)
    {
        cheats->RegisterCheatCode(kCheatSetHour, cPXString(kClockHourCheatWord));
        cheats->RegisterCheatCode(kCheatClock, cPXString(kClockControlCheatWord));
        cheats->AddNotificationTarget(target, kCheatSetHour);
        cheats->AddNotificationTarget(target, kCheatClock);
        return;
    }
    cheats->RemoveNotificationTarget(target, kCheatSetHour);
    cheats->RemoveNotificationTarget(target, kCheatClock);
    cheats->UnregisterCheatCode(kCheatSetHour);
    cheats->UnregisterCheatCode(kCheatClock);
}

bool cVYR24HourClock::DoMessage(cIKWMessage* message)
{
    // Word 1 carries the cheat's id and word 2 the typed text. Other messages, and null, are
    // ignored and still answered with true.
    if (message && message->GetType() == kVYRMessageCheatCode)
        _DoCheatCode(message->GetData1(), message->GetDataAs<cIKWString>(2));
    return true;
}

void cVYR24HourClock::_DoCheatCode(Uint32 code, const cIKWString* text)
{
    if (!text || (code != kCheatSetHour && code != kCheatClock))
        return;
    const cPXCommandLine words(text->ToChar());
    // The line may still begin with the typed word itself.
    Uint32 first = 0;
    const char* word = code == kCheatSetHour ? kClockHourCheatWord : kClockControlCheatWord;
    // "VarnholtHour 14" and a bare "14" both end in SetHour(14): when the word is present, reading
    // starts one argument later.
    if (words.GetArgumentCount() > 0 && words.GetArgument(0).IsEqual(cPXString(word), false))
        first = 1;
    const cPXString& verb = words.GetArgument(first);
    if (code == kCheatSetHour)
    {
        // A leading digit is required, so "-3" or a plain word leaves the clock alone. Hours past
        // 23 wrap in SetHour, 25 becoming 1.
        if (!verb.IsEmpty() && verb.ToChar()[0] >= '0' && verb.ToChar()[0] <= '9')
            SetHour(words.GetArgumentAsUint32(first));
        return;
    }
    // These use the counted pause A, so typing "pause" twice takes two "resume" to undo.
    if (verb.IsEqual(cPXString("pause"), false))
        SetPausedA(true);
    else if (verb.IsEqual(cPXString("resume"), false))
        SetPausedA(false);
    else if (verb.IsEqual(cPXString("magnify"), false) && first + 1 < words.GetArgumentCount())
    {
        const char* number = words.GetArgument(first + 1).ToChar();
        char* end = nullptr;
        const Float32 speed = std::strtof(number, &end);
        // strtof leaves end at the start when it could read no number, and the speed then stays. A
        // typed "nan" does parse, and SetSpeed replaces it with the default.
        if (end != number)
            SetSpeed(speed);
    }
}

// ---- The tick

bool cVYR24HourClock::OnTick(Uint32)
{
    if (mPauseCountA > 0 || mPauseCountB > 0)
        return true;
    // Elapsed time times speed times a millionth gives clock seconds: 2,000,000 elapsed at speed
    // 40 is a step of 80.
    Uint32 step =
        ClockSaturatedUint32(static_cast<Float64>(mTimer.GetElapsed()) * mSpeed * 0.000001);
    // The timer keeps running, so real time adds up until a step is worth more than a minute.
    if (step <= kClockShortestStep)
        return true;
    // A step of 5000 after a long stall moves the clock by 1200 seconds, which is twenty minutes.
    if (step > kClockLongestStep)
        step = kClockLongestStep;
    const Uint32 oldHour = GetHour();
    const Uint32 oldMinute = GetMinute();
    // Wraps past midnight: 86390 plus 70 becomes 60, which is 00:01.
    mClockTime = (mClockTime + step) % kSecondsPerDay;
    const Uint32 hour = GetHour();
    const Uint32 minute = GetMinute();
    // A new hour is reported with minute 0, so 13:59 to 14:03 posts hour 14 and minute 0. Within
    // an hour only a crossed five-minute mark posts: 14:04 to 14:06 does, 14:06 to 14:08 does not.
    if (hour != oldHour)
    {
        _Post(kVYRMessageClockHourChanged, hour, 0);
        _Post(kVYRMessageClockTimeChanged, hour, 0);
    }
    else if (oldMinute / 5 != minute / 5)
        _Post(kVYRMessageClockTimeChanged, hour, minute);
    // In the other display modes the clock runs on while the displayed time stays where it was
    // put.
    if (mDisplayMode == 0)
        _SetDisplayTime(mClockTime);
    // Only an applied step begins a new measurement; the early returns above leave the timer as it
    // is.
    mTimer.Start();
    return true;
}

void cVYR24HourClock::_SetDisplayTime(Uint32 time)
{
    // Setting the time already shown posts nothing.
    if (time == mDisplayTime)
        return;
    const Uint32 oldHour = GetDisplayHour();
    const Uint32 oldMinute = GetDisplayMinute();
    mDisplayTime = time;
    const Uint32 hour = GetDisplayHour();
    const Uint32 minute = GetDisplayMinute();
    if (hour != oldHour)
    {
        _Post(kVYRMessageDisplayHourChanged, hour, 0);
        _Post(kVYRMessageDisplayTimeChanged, hour, 0);
        // Day and night are compared by whole hours, so this check is needed only when the
        // displayed hour changes. The message carries 0 for night and 1 for day.
        const bool night = _IsNight(static_cast<Sint32>(hour));
        if (mbDayNightMessages && night != _IsNight(static_cast<Sint32>(oldHour)))
            _Post(kVYRMessageDayNightChange, night ? 0 : 1, 0);
    }
    else if (oldMinute / 5 != minute / 5)
        _Post(kVYRMessageDisplayTimeChanged, hour, minute);
}

void cVYR24HourClock::_Post(Uint32 type, Uint32 word2, Uint32 word3)
{
    cKWRefPtr<cIKWMessageServer> server;
    // Without a message server the change is dropped silently; the clock itself has already moved.
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetDataPointer(1, static_cast<cIVYR24HourClock*>(this));
    message->SetData(2, word2);
    message->SetData(3, word3);
    message->SetObject2(static_cast<cIVYR24HourClock*>(this));
    server->Post(message, false);
}

bool cVYR24HourClock::_IsNight(Sint32 hour) const
{
    // A negative hour asks about the hour now displayed.
    const Uint32 h = hour < 0 ? GetDisplayHour() : static_cast<Uint32>(hour);
    // Both sides count hours from the start of night, which handles nights that cross midnight.
    // From 20 to 6 the length is 10: hour 2 gives 6 and is night, hour 6 gives 10 and is day.
    // Adding 24 brings a wrapped unsigned difference back into range. Equal bounds give length 0,
    // so it is never night.
    return (h - mNightStartHour + 24) % 24 < (mNightEndHour - mNightStartHour + 24) % 24;
}

// ---- Time of day

void cVYR24HourClock::SetDisplayMode(Sint32 mode)
{
    if (mode == mDisplayMode)
        return;
    mDisplayMode = mode;
    // Mode 0 catches up with the clock at once, 1 shows noon (43200 seconds) and 2 shows midnight.
    // Another value keeps the time last shown.
    if (mode == 0)
        _SetDisplayTime(mClockTime);
    else if (mode == 1)
        _SetDisplayTime(43200);
    else if (mode == 2)
        _SetDisplayTime(0);
}

void cVYR24HourClock::GetDayFraction(Float32& out) const
{
    out = static_cast<Float32>(mClockTime) / static_cast<Float32>(kSecondsPerDay);
}

// Returns the whole days contained in the fraction: 1.25 sets the clock to 21600, which is 06:00,
// and returns 1. Negative values and NaN give midnight and 0. No message is posted.
Uint32 cVYR24HourClock::SetDayFraction(Float32 fraction)
{
    const Uint32 time = ClockSaturatedUint32(static_cast<Float64>(fraction) * 86400.0);
    mClockTime = time % kSecondsPerDay;
    return time / kSecondsPerDay;
}

void cVYR24HourClock::GetDisplayDayFraction(Float32& out) const
{
    out = static_cast<Float32>(mDisplayTime) / static_cast<Float32>(kSecondsPerDay);
}

void cVYR24HourClock::SetHour(Uint32 hour)
{
    hour %= 24;
    // Asking for the present hour keeps its minutes and seconds; a different hour starts at its
    // first second.
    if (hour == GetHour())
        return;
    mClockTime = hour * 3600;
    _Post(kVYRMessageClockHourChanged, hour, 0);
    _Post(kVYRMessageClockTimeChanged, hour, 0);
}

void cVYR24HourClock::SetMinute(Uint32 minute)
{
    // Drops the seconds and wraps the minute: 75 at 14:20:35 gives 14:15:00.
    mClockTime = (GetHour() * 60 + minute % 60) * 60;
}

void cVYR24HourClock::SetSecond(Uint32 second)
{
    mClockTime = (GetHour() * 60 + GetMinute()) * 60 + second % 60;
}

Uint32 cVYR24HourClock::GetNightBound(Uint32 which) const
{
    return which == 0 ? mNightStartHour : which == 1 ? mNightEndHour : 0;
}

void cVYR24HourClock::SetDayNightMessages(bool on)
{
    if (on == mbDayNightMessages)
        return;
    mbDayNightMessages = on;
    // Switching on reports the present state at once, so listeners need not wait for the next
    // change.
    if (on)
        _Post(kVYRMessageDayNightChange, _IsNight(-1) ? 0 : 1, 0);
}

// ---- Speed and pauses

bool cVYR24HourClock::SetSpeed(Float32 speed)
{
    // A NaN would make every later step undefined.
    if (std::isnan(speed))
        speed = kDefaultSpeed;
    // The range must be set before the speed, since the limits are applied only here.
    mSpeed = speed < mMinimumSpeed ? mMinimumSpeed : speed > mMaximumSpeed ? mMaximumSpeed : speed;
    return true;
}

void cVYR24HourClock::GetSpeedRange(Float32& minimum, Float32& maximum) const
{
    minimum = mMinimumSpeed;
    maximum = mMaximumSpeed;
}

bool cVYR24HourClock::SetSpeedRange(Float32 minimum, Float32 maximum)
{
    mMinimumSpeed = minimum;
    // A maximum below the minimum is raised to it, so the range is never inverted. The present
    // speed is not adjusted until the next SetSpeed.
    mMaximumSpeed = maximum < minimum ? minimum : maximum;
    return true;
}

// Each kind of pause is counted, and its message goes out only when its own count leaves or
// reaches zero. The timer stops with the first pause of either kind and resumes when both counts
// are back at zero.
bool cVYR24HourClock::_SetPaused(Sint32& count, const Sint32& other, Uint32 message, bool on)
{
    if (on)
    {
        if (++count == 1)
        {
            if (other <= 0)
                mTimer.Stop();
            _Post(message, 1, 0);
        }
        return true;
    }
    // A resume without a matching pause does nothing, so the count cannot fall below zero.
    if (count > 0 && --count == 0)
    {
        if (other <= 0)
            mTimer.Resume();
        _Post(message, 0, 0);
    }
    return true;
}

bool cVYR24HourClock::SetPausedA(bool on)
{
    return _SetPaused(mPauseCountA, mPauseCountB, kVYRMessageClockPauseAChanged, on);
}

bool cVYR24HourClock::SetPausedB(bool on)
{
    return _SetPaused(mPauseCountB, mPauseCountA, kVYRMessageClockPauseBChanged, on);
}

// ---- Saved record

bool cVYR24HourClock::Write(cIKWWriteStream& stream)
{
    // The order of these fields is the format, and Read takes them in the same order. Pause B and
    // the minimum speed are not stored.
    stream.WriteUint16(kVersion);
    stream.WriteSint32(mPauseCountA);
    stream.WriteFloat32(mSpeed);
    stream.WriteFloat32(mMaximumSpeed);
    stream.WriteUint32(mClockTime);
    stream.WriteUint32(mNightStartHour);
    stream.WriteUint32(mNightEndHour);
    return !stream.IsFailed();
}

bool cVYR24HourClock::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Older versions are accepted, newer ones refused before any field is changed.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    Sint32 pauses = 0;
    Float32 speed = 0;
    Float32 maximum = 0;
    Uint32 time = 0;
    // Saves are outside input: each field is brought into its range as it is taken.
    if (stream.ReadSint32(&pauses))
        mPauseCountA = pauses < 0 ? 0 : pauses;
    // The speed comes before the maximum in the record but is applied after it. Otherwise a saved
    // speed of 50 with a maximum of 100 would be cut down by a present maximum of 30.
    const bool hasSpeed = stream.ReadFloat32(&speed);
    if (stream.ReadFloat32(&maximum) && !std::isnan(maximum))
        SetSpeedRange(mMinimumSpeed, maximum);
    if (hasSpeed)
        SetSpeed(speed);
    if (stream.ReadUint32(&time))
        mClockTime = time % kSecondsPerDay;
    // Records before version 2 hold a timer at this point. It is read into a throwaway object so
    // that the stream stands at the night hours.
    if (version < 2)
    {
        cPXTimer stopwatch;
        VYRReadTimer(stream, stopwatch);
    }
    stream.ReadUint32(&mNightStartHour);
    stream.ReadUint32(&mNightEndHour);
    // A record cut short gives false, but the fields read up to then have already been taken over.
    return !stream.IsFailed();
}
