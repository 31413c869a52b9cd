/*
 * Declares the object that joins a calendar date, three pause counters, a frame budget and an
 * event table behind one simulator interface. Its base classes give it several ways in: callers
 * use the interface, the service loop reaches OnIdle, messages arrive through DoMessage, and
 * saving goes through Write and Read. Subscriptions and event values live in mEvents, while the
 * date, speed, timers and budget live here. The inline getters only read this shared state, so
 * what they return changes as the simulation moves on.
 */
#pragma once

#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cKWSystemService.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cVYRProcessorClockTracker.h"
#include "simulation/driver/cVYRZurEventTable.h"
#include "util/cKWRefPtr.h"
#include "util/cPXDateValue.h"
#include "util/cPXTimer.h"

#include <vector>

class cKWCommandParameters;

constexpr Uint32 kVYRSimulatorCID = 0x2990c1e5;

// The city's simulation driver: it turns real time into simulated days at one of three speeds,
// within a budget of each frame, and hands the simulation events to the simulators that
// subscribed. While a city is open it is a system service whose per-frame run moves time.
class cVYRSimulator : public cIVYRSimulator,
                      public cIKWSerializableObject,
                      public cKWSystemService,
                      public cIKWMessageTarget
{
public:
    static constexpr Uint32 kRecordVersion = 4;
    static constexpr Sint32 kServicePriority = -2000000;
    // One past the last valid speed. Speeds run from 0 to 2, so this start value must not be used
    // as an index into mDayIntervals, which has three entries.
    static constexpr Sint32 kSpeedUnset = 3;
    static constexpr Uint32 kSpeedCount = 3;
    static constexpr Uint32 kMinimumFrameBudget = 15;
    static constexpr Uint32 kPausedFrameRate = 30;
    static constexpr Uint32 kTuningInstance = 0xe9590e52;
    static constexpr Uint32 kTimeScaleEntries = 5;
    static constexpr Uint32 kQRTCode = 0x0ac07e24;
    static constexpr Uint32 kRunYearCode = 0x8a78beff;
    static constexpr Uint32 kDateCommand = 0x8bac4b43;

    cVYRSimulator();
    ~cVYRSimulator() override;

    static cIKWUnknown* Create();
    // The pair the per-frame run publishes: milliseconds per processor cycle and its
    // reciprocal, the factor the time slices read.
    static Float32 GetMillisecondsPerCycle();
    // Static, so the calibration is shared by the whole program and not held per simulator. For
    // example, 0.0000005 milliseconds per cycle has the reciprocal 2,000,000 cycles per
    // millisecond.
    static void PublishCalibration(Float32 millisecondsPerCycle);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void GetDefaultStartDate(cIPXDate& date) const override;
    void GetDateParts(Uint32* year, Uint32* month, Uint32* dayOfMonth, Uint32* dayOfYear,
                      Uint32* dayOfWeek) const override;
    // Returns a reference to the live date, not a snapshot. A caller that compares days over time
    // must copy it or keep the day number.
    const cIPXDate& GetDate() const override { return mDate; }
    Uint32 GetDayNumber() const override { return mDate.GetDayNumber(); }
    void Pause() override;
    void HiddenPause() override;
    void EmergencyPause() override;
    void Unpause() override;
    void HiddenUnpause() override;
    void EmergencyUnpause() override;
    // The three kinds of pause are counted apart, so this is false for a city held only by a
    // hidden or an emergency pause.
    bool IsPaused() const override { return mPauseCount > 0; }
    bool IsHiddenPaused() const override { return mHiddenPauseCount > 0; }
    bool IsEmergencyPaused() const override { return mEmergencyPauseCount > 0; }
    bool IsAnyPaused() const override;

    bool AddZurEventNotification(cIKWMessageTarget* target, Uint32 kind, const cIKWString& name,
                                 Uint32 modeFlags) override;
    bool RemoveAllZurEventNotifications(cIKWMessageTarget* target) override;
    bool RemoveZurEventNotification(cIKWMessageTarget* target, Uint32 kind) override;
    bool ClearZurEventNotifications(Uint32 kind) override;
    bool ClearAllZurEventNotifications() override;
    void GetZurEventNotificationNames(std::vector<cPXString>& names) const override;
    bool IsZurEventNotificationEnabled(const cIKWString& name) const override;
    void EnableZurEventNotifications(const cIKWString& name, bool enable) override;

    Sint32 GetZurSpeed() const override { return mSpeed; }
    bool SetZurSpeed(Sint32 speed) override;
    Sint32 GetCityValue() const override { return mCityValue; }
    void SetCityValue(Sint32 value) override { mCityValue = value; }
    void SetFrameBudget(Uint32 milliseconds) override { mFrameBudget = milliseconds; }
    Float32 GetTimeScale() const override;
    void SetCityEstablished(bool established) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRSimulatorCID; }

    bool OnIdle(Uint32 passCount) override;
    bool DoMessage(cIKWMessage* message) override;

    Uint32 GetFrameBudget() const { return mFrameBudget; }
    Uint32 GetTargetFrameRate() const { return mTargetFrameRate; }
    Uint32 GetDayInterval() const { return mDayInterval; }
    // The table indexes its array directly, so kind must be below kVYRZurEventKindCount.
    Uint32 GetEventValue(Uint32 kind) const { return mEvents.GetValue(kind); }

private:
    void _Post(Uint32 type, Uint32 data1, Uint32 data3 = 0);
    void _ApplySpeed(Sint32 speed);
    void _ReadTuning();
    void _RegisterCheatCodes(bool add);
    void _ClockStep();
    void _DoCheatCode(Uint32 code, const cIKWString* text);
    void _DoDateCommand(const cKWCommandParameters* input, cKWCommandParameters* output);

    bool mbInitialized = false;
    bool mbBusy = false;
    bool mbCityEstablished = false;
    Sint32 mPauseCount = 0;
    Sint32 mHiddenPauseCount = 0;
    Sint32 mEmergencyPauseCount = 0;
    Sint32 mSpeed = kSpeedUnset;
    Sint32 mCityValue = 0;
    bool mbUnpauseAllowed = true;
    // The timers count milliseconds, the unit of mFrameBudget, so elapsed time and budget compare
    // without conversion.
    cPXTimer mDayTimer{cPXTimer::kMilliseconds};
    cPXTimer mFrameGapTimer{cPXTimer::kMilliseconds};
    cPXTimer mLoopTimer{cPXTimer::kMilliseconds};
    Uint32 mFrameBudget = kMinimumFrameBudget;
    Uint32 mDayInterval = 100;
    Uint32 mTargetFrameRate = 15;
    cVYRProcessorClockTracker mCalibrator;
    cPXDateValue mDate;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    // Unlike the plain fields above, this array has no initializer here, so it must be filled
    // before an entry is read.
    Uint32 mDayIntervals[kSpeedCount];
    std::vector<Float32> mTimeScale;
    // Declared last and therefore destroyed first: targets released with the table can still reach
    // the date, timers and message server.
    cVYRZurEventTable mEvents;
};
