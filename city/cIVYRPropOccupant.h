#pragma once

#include "util/cIKWUnknown.h"

class cIPXDate;
class cIVYROccupant;

constexpr Uint32 kVYRPropOccupantIID = 0xe9793a65;
constexpr Uint32 kVYRPropOccupantCID = 0x2977aa47;

// Data word 1 and object 1 the prop, word 2 its new state.
constexpr Uint32 kVYRMessagePropStateChange = 0xe9c86ddb;

// The prop states that the game knows; other values are passed through.
constexpr Uint8 kVYRPropStateOn = 0;
constexpr Uint8 kVYRPropStateOff = 1;

// Condition bits: the prop may be on only while all four are set.
constexpr Uint8 kVYRPropConditionTimeOfDay = 0x01;
constexpr Uint8 kVYRPropConditionCalendar = 0x02;
constexpr Uint8 kVYRPropConditionsAll = 0x0f;

// How the prop manager placed a prop.
constexpr Uint8 kVYRPropPlacementFree = 1;
constexpr Uint8 kVYRPropPlacementLot = 2;
constexpr Uint8 kVYRPropPlacementAttached = 3;
constexpr Uint8 kVYRPropPlacementCell = 4;

// One placed prop, as its owners configure and drive it.
class cIVYRPropOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual void SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3]) = 0;
    virtual Uint32 ReservedQuery() const = 0;
    virtual void ReservedSet(Uint32 value) = 0;
    virtual Uint32 GetPropID() const = 0;
    virtual void SetPropID(Uint32 id) = 0;
    virtual Sint32 GetOrientation() const = 0;
    // Quarter turns, kept within 0 to 3.
    virtual void SetOrientation(Sint32 quarterTurns) = 0;
    virtual void SetState(Uint8 state) = 0;
    virtual Uint8 GetState() const = 0;
    // Both bounds inclusive, in hours of 0 to 24; false and nothing stored for other hours.
    virtual bool SetTimeOfDayWindow(Float32 startHour, Float32 endHour) = 0;
    virtual void GetTimeOfDayWindow(Float32& startHour, Float32& endHour) const = 0;
    // A window of durationDays from the next (month, day) that recurs every intervalDays, 365
    // being the same date a year on; an interval of 0 removes the window.
    virtual void SetTiming(Uint32 intervalDays, Uint32 durationDays, Uint8 month, Uint8 day) = 0;
    // The daily step of the calendar window.
    virtual void UpdateTiming(const cIPXDate& today) = 0;
    // The percent chance of switching on when the conditions become met.
    virtual void SetChance(Uint8 percent) = 0;
    virtual Uint8 GetChance() const = 0;
    virtual Uint8 GetConditionFlags() const = 0;
    virtual bool HasConditionFlag(Uint8 mask) const = 0;
    virtual void SetConditionFlag(Uint8 mask, bool on) = 0;
    virtual Uint8 GetPlacementKind() const = 0;
    virtual void SetPlacementKind(Uint8 kind) = 0;
    // The object id of the lot object that placed the prop; false when none did.
    virtual bool GetLotObjectId(Uint32& out) const = 0;
    virtual void SetLotObjectId(Uint32 id) = 0;
};
