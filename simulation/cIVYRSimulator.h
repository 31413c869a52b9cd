#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <vector>

class cIKWMessageTarget;
class cIKWString;
class cIPXDate;
class cPXString;

constexpr Uint32 kVYRSimulatorIID = 0x8695664e;

// The simulation events a simulator subscribes to; the delivered message's type is
// kVYRMessageZurBegin plus the kind.
enum eVYRZurEventKind : Uint32
{
    kVYRZurBegin = 0,
    kVYRZurEmergencyTime = 1,
    kVYRZurNewMinute = 2,
    kVYRZurNewHour = 3,
    kVYRZurNewDay = 4,
    kVYRZurNewWeek = 5,
    kVYRZurNewMonth = 6,
    kVYRZurNewYear = 7,
    kVYRZurSpecificDay = 8,
    kVYRZurSpecificTime = 9,
    kVYRZurIdle = 10,
    kVYRZurEventKindCount = 11,
};

// Mode flags of a subscription: which city state it is served in.
constexpr Uint32 kVYRZurModeNotEstablished = 1;
constexpr Uint32 kVYRZurModeEstablished = 2;

// The city's simulation driver: its calendar, speed and pauses, and the simulation events it
// hands to the simulators that subscribe.
class cIVYRSimulator : public cIVYRCitySubsystem
{
public:
    // Sets the date to the day a new city starts on; the driver's own date is not involved.
    virtual void GetDefaultStartDate(cIPXDate& date) const = 0;
    // Writes each part of today whose pointer is not null.
    virtual void GetDateParts(Uint32* year, Uint32* month, Uint32* dayOfMonth, Uint32* dayOfYear,
                              Uint32* dayOfWeek) const = 0;
    // The driver's date, no reference added.
    virtual const cIPXDate& GetDate() const = 0;
    // Today's Julian day number.
    virtual Uint32 GetDayNumber() const = 0;

    virtual void Pause() = 0;
    virtual void HiddenPause() = 0;
    // A pause that also locks Unpause and SetZurSpeed until EmergencyUnpause.
    virtual void EmergencyPause() = 0;
    virtual void Unpause() = 0;
    virtual void HiddenUnpause() = 0;
    virtual void EmergencyUnpause() = 0;
    virtual bool IsPaused() const = 0;
    virtual bool IsHiddenPaused() const = 0;
    virtual bool IsEmergencyPaused() const = 0;
    virtual bool IsAnyPaused() const = 0;

    // A target has at most one subscription per kind; a second one is ignored. Always true.
    virtual bool AddZurEventNotification(cIKWMessageTarget* target, Uint32 kind,
                                         const cIKWString& name, Uint32 modeFlags) = 0;
    // True when any subscription of the target went.
    virtual bool RemoveAllZurEventNotifications(cIKWMessageTarget* target) = 0;
    virtual bool RemoveZurEventNotification(cIKWMessageTarget* target, Uint32 kind) = 0;
    virtual bool ClearZurEventNotifications(Uint32 kind) = 0;
    virtual bool ClearAllZurEventNotifications() = 0;
    // Every subscriber's name once, kind by kind in delivery order.
    virtual void GetZurEventNotificationNames(std::vector<cPXString>& names) const = 0;
    // Names compare without regard to case.
    virtual bool IsZurEventNotificationEnabled(const cIKWString& name) const = 0;
    virtual void EnableZurEventNotifications(const cIKWString& name, bool enable) = 0;

    // 0, 1 or 2; 3 before the first Init.
    virtual Sint32 GetZurSpeed() const = 0;
    // False while an emergency pause holds the lock.
    virtual bool SetZurSpeed(Sint32 speed) = 0;
    // A value the city keeps here on its own behalf.
    virtual Sint32 GetCityValue() const = 0;
    virtual void SetCityValue(Sint32 value) = 0;
    // Bounds the rest of the current per-frame run only.
    virtual void SetFrameBudget(Uint32 milliseconds) = 0;
    // The factor by which effects and animated props scale their animation speed.
    virtual Float32 GetTimeScale() const = 0;
    // Switches every subscription to the mode flag of the new city state.
    virtual void SetCityEstablished(bool established) = 0;
};
