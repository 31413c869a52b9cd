#pragma once

#include "advisors/cIVYR24HourClock.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cKWSystemService.h"
#include "util/cPXTimer.h"

class cIKWString;

// The city's time of day: a system service that the framework ticks. The clock time runs at
// an adjustable speed; the display time follows it or is pinned to noon or midnight. Real time
// comes from the program's clock source, so tests drive it by hand.
class cVYR24HourClock final : public cKWSystemService,
                              public cIVYR24HourClock,
                              public cIKWMessageTarget,
                              public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kCheatSetHour = 0x281f7858;
    static constexpr Uint32 kCheatClock = 0xc9b73fbb;
    static constexpr Sint32 kPriority = -2000000;
    static constexpr Float32 kDefaultSpeed = 100.0f;
    static constexpr Float32 kDefaultMinimumSpeed = 0.05f;
    static constexpr Float32 kDefaultMaximumSpeed = 2000.0f;
    static constexpr Uint32 kSecondsPerDay = 86400;

    cVYR24HourClock();
    ~cVYR24HourClock() override = default;

    // The running clock service when the framework holds one, else a new clock: the city and
    // the application share one time of day.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last reference shuts the clock down before it goes.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(Uint32 tickCount) override;
    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions up to 2; a version 1 record's stopwatch is read and dropped.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYR24HourClockCID; }

    void SetDisplayMode(Sint32 mode) override;
    Sint32 GetDisplayMode() const { return mDisplayMode; }
    Uint32 GetMode() const override { return static_cast<Uint32>(mDisplayMode); }
    void GetDayFraction(Float32& out) const;
    Uint32 SetDayFraction(Float32 fraction);
    void GetDisplayDayFraction(Float32& out) const;
    Uint32 GetHour() const override { return mClockTime / 3600; }
    void SetHour(Uint32 hour);
    Uint32 GetDisplayHour() const { return mDisplayTime / 3600; }
    Uint32 GetMinute() const override { return (mClockTime - GetHour() * 3600) / 60; }
    void SetMinute(Uint32 minute);
    Uint32 GetDisplayMinute() const { return (mDisplayTime - GetDisplayHour() * 3600) / 60; }
    Uint32 GetSecond() const { return mClockTime - (GetHour() * 60 + GetMinute()) * 60; }
    void SetSecond(Uint32 second);
    Uint32 GetDisplaySecond() const
    {
        return mDisplayTime - (GetDisplayHour() * 60 + GetDisplayMinute()) * 60;
    }
    Uint32 GetNightBound(Uint32 which) const;
    void GetSpeed(Float32& out) const { out = mSpeed; }
    bool SetSpeed(Float32 speed);
    void GetSpeedRange(Float32& minimum, Float32& maximum) const;
    bool SetSpeedRange(Float32 minimum, Float32 maximum);
    bool SetPausedA(bool on);
    bool IsPausedA() const { return mPauseCountA > 0; }
    bool SetPausedB(bool on) override;
    bool IsPausedB() const override { return mPauseCountB > 0; }
    bool IsNightNow() const override { return _IsNight(-1); }
    bool IsLightingPeriod() const override { return _IsNight(static_cast<Sint32>(GetHour())); }
    void SetDayNightMessages(bool on);

    bool IsInitialised() const { return mbInitialised; }
    Uint32 GetClockTime() const { return mClockTime; }
    Uint32 GetDisplayTime() const { return mDisplayTime; }

private:
    // -1 tests the display hour.
    bool _IsNight(Sint32 hour) const;
    void _SetDisplayTime(Uint32 time);
    void _Post(Uint32 type, Uint32 word2, Uint32 word3);
    bool _SetPaused(Sint32& count, const Sint32& other, Uint32 message, bool on);
    void _ReadTuning();
    void _RegisterCheatCodes(bool add);
    void _DoCheatCode(Uint32 code, const cIKWString* text);

    bool mbInitialised = false;
    bool mbShuttingDown = false;
    Sint32 mPauseCountA = 0;
    Sint32 mPauseCountB = 0;
    Float32 mSpeed = kDefaultSpeed;
    Float32 mMinimumSpeed = kDefaultMinimumSpeed;
    Float32 mMaximumSpeed = kDefaultMaximumSpeed;
    Uint32 mClockTime = 43200;
    Uint32 mDisplayTime = 43200;
    cPXTimer mTimer{cPXTimer::kMicroseconds};
    Uint32 mNightStartHour = 20;
    Uint32 mNightEndHour = 4;
    bool mbDayNightMessages = true;
    Sint32 mDisplayMode = 0;
};
