#pragma once

#include "util/PXTypes.h"

class cIKWString;

// What a clock measurement found: the cycles counted or assumed, the time they took (counter
// ticks for the cycle counter, microseconds for the timed loop), and the speed in MHz truncated
// and rounded. All zero when nothing was measured.
struct PXCPUSpeedRecord
{
    Uint32 cycles = 0;
    Uint32 time = 0;
    Uint32 mhzTruncated = 0;
    Uint32 mhz = 0;
};

// The processor's identity. Every read of the vendor sets the process-wide not-Intel flag when
// the vendor is not "GenuineIntel"; the family code carries it in bit 15.
constexpr Uint16 kPXNotIntelBit = 0x8000;
constexpr Uint16 kPXNoFamily = 0xffff;
bool PXIsCPUIDSupported();
// Copied as by strncpy: "Unknown" and false without the instruction.
bool PXGetCPUVendorString(char* buffer, Uint32 size);
// Emptied and false without the instruction.
bool PXGetCPUVendorText(cIKWString& out);
// The feature flags of the processor (bit 0 the floating-point unit, 4 the time-stamp counter,
// 23 MMX); 0 without the instruction.
Uint32 PXGetCPUFeatures();
Uint16 PXReadCPUIDFamily();
Uint16 PXGetCPUFamilyCode();
bool PXIsNotIntel();

// Measures the clock: the time-stamp counter against the performance counter where there is
// one and no cycles per iteration are forced, else the timed loop of the family's (or the
// forced, at most 150) cycles per iteration.
PXCPUSpeedRecord& PXMeasureCPUSpeed(PXCPUSpeedRecord& record, Sint32 cyclesPerIteration);
PXCPUSpeedRecord& PXMeasureCPUSpeedByCycleCounter(PXCPUSpeedRecord& record);
PXCPUSpeedRecord& PXMeasureCPUSpeedByTimedLoop(PXCPUSpeedRecord& record, Uint32 cycles);
Uint32 PXGetCPUSpeedMHz();

// The steps of the measurement, apart so that they can be checked.
enum class ePXSpeedMethod
{
    kNone,
    kCycleCounter,
    kTimedLoop,
};
// The method for a family code and feature flags, and the cycle count of the timed loop.
ePXSpeedMethod PXChooseSpeedMethod(Uint16 familyCode, Uint32 features, Sint32 cyclesPerIteration,
                                   Uint32& cycles);
// Loop ticks of a counter of the frequency as whole microseconds, rounded; 0 for a frequency
// below 10, which cannot time the loop.
Uint32 PXTimedLoopMicroseconds(Uint32 ticks, Uint64 frequency);
// The record of cycles taking t microseconds; the zero record when t is 0.
PXCPUSpeedRecord PXSpeedRecordFromTime(Uint32 cycles, Uint32 microseconds);
// The middle one of three trials by their speed.
PXCPUSpeedRecord PXMedianSpeedRecord(const PXCPUSpeedRecord (&trials)[3]);
