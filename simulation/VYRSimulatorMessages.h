#pragma once

#include "util/PXTypes.h"

// The simulation events, delivered directly by the driver (type = kVYRMessageZurBegin + kind,
// data word 1 the day number), and the calendar messages it posts under the same ids.
constexpr Uint32 kVYRMessageZurBegin = 0x66956810;
constexpr Uint32 kVYRMessageZurEmergencyTime = 0x66956811;
constexpr Uint32 kVYRMessageZurNewMinute = 0x66956812;
constexpr Uint32 kVYRMessageZurNewHour = 0x66956813;
// The simulator's day changed; listeners ask it for the new day number.
constexpr Uint32 kVYRMessageZurNewDay = 0x66956814;
constexpr Uint32 kVYRMessageZurNewWeek = 0x66956815;
constexpr Uint32 kVYRMessageZurNewMonth = 0x66956816;
constexpr Uint32 kVYRMessageZurNewYear = 0x66956817;
constexpr Uint32 kVYRMessageZurSpecificDay = 0x66956818;
constexpr Uint32 kVYRMessageZurSpecificTime = 0x66956819;
constexpr Uint32 kVYRMessageZurIdle = 0x6695681a;

// Posted when a pause count leaves or reaches 0 (data word 1 = 1 paused, 0 running), and when
// the speed changes (data word 1 = the speed).
constexpr Uint32 kVYRMessageZurPauseChange = 0xaa7fb7e0;
constexpr Uint32 kVYRMessageZurHiddenPauseChange = 0x4a7fb7e2;
constexpr Uint32 kVYRMessageZurEmergencyPauseChange = 0x4a7fb807;
constexpr Uint32 kVYRMessageZurSpeedChange = 0x4a7fb7e9;

// The driver's system service while a city is open.
constexpr Uint32 kVYRSimulatorSysServiceId = 0x46956659;

// The 24-hour clock's lighting period ends and begins.
constexpr Uint32 kVYRMessageNightLightsOff = 0xc9da96e8;
constexpr Uint32 kVYRMessageNightLightsOn = 0xc9da96e9;

// A demand's value changed: data word 1 the demand id, word 2 the signed per-mille figure
// (-1000 to 1000) of its cap.
constexpr Uint32 kMsgTypeDemandChanged = 0x426840a0;

// The history warehouse's messages: data word 1 the series key, data word 2 the value to record
// or the series' limit. Graph windows listen to the record message too.
constexpr Uint32 kVYRMessageHistoryRecord = 0x89efa536;
constexpr Uint32 kVYRMessageHistoryLimit = 0x89efa537;

// Posted by the traffic simulation when a road cell is damaged or repaired: data word 1 the cell
// x, 2 the cell z, 3 1 for damaged and 0 for repaired.
constexpr Uint32 kMsgRoadDamageChange = 0x69247dc8;
// A simulator's map changed: data word 1 and object 2 the simulator.
constexpr Uint32 kMessageTypeMapChanged = 0x88ea4dff;
// The enacted ordinances changed.
constexpr Uint32 kVYRMessageOrdinanceUpdated = 0xc2c09554;
// A crime was committed: data word 1 the crime type id, object 1 its name (a string), object 2
// the lot.
constexpr Uint32 kVYRMessageCrimeCommitted = 0x0a159d95;
// The aura map was published: data word 1 and object 1 the aura simulator.
constexpr Uint32 kMessageTypeAuraMapChanged = 0x2a09b21a;
