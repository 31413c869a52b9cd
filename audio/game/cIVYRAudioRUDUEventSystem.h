#pragma once

#include "util/cIKWUnknown.h"

class cIKWPropertyHolder;

constexpr Uint32 kRUDUEventsSystemServiceID = 0xac1fae31;
constexpr Uint32 kVYRAudioRUDUEventSystemIID = 0x8c1faeb7;
// The exemplar property of a vehicle that names its event bank.
constexpr Uint32 kVYRAudioEventBankProperty = 0xcbbba52f;
// The event channels that a bank's load or unload leaves playing.
constexpr Uint32 kVYRAudioKeptEventChannelA = 15;
constexpr Uint32 kVYRAudioKeptEventChannelB = 16;
constexpr Uint32 kVYRAudioEventChannelCount = 21;

// The sounds of aircraft, vehicles and the driven vehicle, played by the sound engine's event
// player on numbered channels (0 to 20). The automata reach it as a system service.
class cIVYRAudioRUDUEventSystem : public cIKWUnknown
{
public:
    // Stop every channel but 15 and 16, then load (or unload) the bank the property names.
    virtual bool LoadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 propertyId) = 0;
    virtual bool UnloadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 propertyId) = 0;
    // False when the channel plays already (start), is idle (stop) or does not exist.
    virtual bool StartEventChannel(Uint32 channel) = 0;
    virtual bool StopEventChannel(Uint32 channel) = 0;
    // Levels 0..1 of the event table's three level groups.
    virtual bool SetEventGroupLevel0(Float32 level) = 0;
    virtual bool SetEventGroupLevel1(Float32 level) = 0;
    virtual bool SetEventGroupLevel2(Float32 level) = 0;
    virtual void StopAllEventChannels() = 0;
    // The overall level again from the zoom, the player's effects level and the base level.
    virtual void ApplyEventLevel() = 0;
};
