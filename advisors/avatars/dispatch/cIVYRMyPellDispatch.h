#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRMyPellDispatchIID = 0xeb8b6f9a;
constexpr Uint32 kVYRMyPellDispatchCID = 0xcbc14674;

constexpr Uint32 kVYRMessageMyPell_FollowWithCamera = 0x0bb13d3f;

// Sent straight to the dispatch's owner: data word 1 the notification, 2 and 3 old and new value.
constexpr Uint32 kNotificationMessageTypeID = 0x2ba06b99;
constexpr Uint32 kDispatchNotifyFlags = 0x4bb2d020;
constexpr Uint32 kDispatchNotifyState = 0x4bb2cfc0;
constexpr Uint32 kDispatchNotifyTripStarted = 0x4bb71a7e;
constexpr Uint32 kDispatchNotifyWorkChanged = 0xeba06bf4;
constexpr Uint32 kDispatchNotifyTripEnded = 0xeba06c12;
constexpr Uint32 kDispatchNotifyArrived = 0xeba06bd4;
constexpr Uint32 kDispatchNotifyLegEnded = 0xeba06bd0;
constexpr Uint32 kDispatchNotifyAtTransitSwitch = 0xeba0732e;
constexpr Uint32 kDispatchNotifyStoppedShort = 0x2bac398f;

// Trip states.
constexpr Sint32 kTripStateNone = -1;
constexpr Sint32 kTripStateInTransit = 2;
constexpr Sint32 kTripStateAtLocation = 3;

// Trip flags.
constexpr Uint32 kTripIdle = 0x1;
constexpr Uint32 kTripPlaced = 0x2;
constexpr Uint32 kTripOutsideCity = 0x4;
constexpr Uint32 kTripAtTransitSwitch = 0x10;
constexpr Uint32 kTripAtLegEnd = 0x20;
constexpr Uint32 kTripFailed = 0x40;
constexpr Uint32 kTripHomeSet = 0x80;
constexpr Uint32 kTripMarkerWanted = 0x100;
constexpr Uint32 kTripLegRunning = 0x200;
constexpr Uint32 kTripLegEnded = 0x400;
constexpr Uint32 kTripRouteComputed = 0x1000;
constexpr Uint32 kTripStopPending = 0x2000;
constexpr Uint32 kTripReroute = 0x4000;
constexpr Uint32 kTripApproaching = 0x8000;
constexpr Uint32 kTripPlayerDriving = 0x10000;
constexpr Uint32 kTripPlayerDriveWanted = 0x20000;

// Travel modes that the dispatch sets itself.
constexpr Sint32 kTravelModeNone = 0xff;
constexpr Sint32 kTravelModePlaced = 0xfe;
constexpr Sint32 kTravelModeCar = 1;

// The avatar's dispatch, as far as the player's steering of its vehicle goes.
class cIVYRMyPellDispatch : public cIKWUnknown
{
public:
    // Decrements, never below 0.
    virtual Uint32 RemoveRef() = 0;
    virtual Uint32 GetRefCount() const = 0;
    virtual bool CanTakeControl() = 0;
    virtual bool TakeControl() = 0;
    virtual bool EndControl() = 0;
};
