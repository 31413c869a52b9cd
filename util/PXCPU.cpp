/*
 * Identifies the processor through the CPUID instruction and measures its clock rate.
 * PXMeasureCPUSpeed passes the family code and feature flags to PXChooseSpeedMethod, then runs
 * either the time-stamp counter against the performance counter or a loop of assumed cost. The
 * first takes the median of three trials, the second the shortest of ten. Vendor reads share one
 * process-wide flag that is set but not cleared, so PXIsNotIntel answers false until a vendor has
 * been read.
 */
#include "util/PXCPU.h"

#include "util/PXClock.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VH_X86 1
#endif

namespace
{

constexpr const char* kIntelVendor = "GenuineIntel";
constexpr Uint32 kTimeStampCounterBit = 1u << 4;
// The loop counts down in the 16-bit CX, so this must stay within 1 to 65535.
constexpr Uint32 kLoopIterations = 4000;
constexpr Uint32 kMaxCyclesPerIteration = 150;
// Must match the array length PXMedianSpeedRecord takes.
constexpr Uint32 kTrials = 3;
constexpr Uint32 kLoopTrials = 10;
// Cycles of one iteration of the timing loop, by family 0 to 11.
constexpr Uint32 kLoopCycles[] = {0, 0, 0, 115, 47, 43, 38, 38, 38, 38, 38, 38};
// The last index of kLoopCycles; higher families use its entry.
constexpr Uint32 kLastFamily = 11;

bool gNotIntel = false;

// The vendor of leaf 0 and its highest standard leaf; sets the not-Intel flag.
bool _ReadVendor(char (&vendor)[13], Uint32& highestLeaf)
{
#if VH_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // CPUID spreads the vendor text over EBX, EDX and ECX, in that order.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    highestLeaf = a;
    if (std::memcmp(vendor, kIntelVendor, 12) != 0)
        gNotIntel = true;
    return true;
#else
    static_cast<void>(vendor);
    static_cast<void>(highestLeaf);
    return false;
#endif
}

// Leaf 1's EAX and EDX, when the processor has the leaf.
bool _ReadLeaf1(Uint32& eax, Uint32& edx)
{
    char vendor[13];
    Uint32 highest = 0;
    // Reading the vendor first also updates the not-Intel flag, on which PXGetCPUFamilyCode
    // relies.
    if (!_ReadVendor(vendor, highest) || highest < 1)
        return false;
#if VH_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    eax = a;
    edx = d;
    return true;
#else
    static_cast<void>(eax);
    static_cast<void>(edx);
    return false;
#endif
}

// The scanned operand has only bit 31 set, so the bit scan, which starts at bit 0, has to pass all
// the lower bits.
void _TimingLoop()
{
#if VH_X86
    // Bit scan, count down, branch back: the cycles the family table gives per iteration.
    asm volatile("mov %0, %%ecx\n"
                 "1:\n"
                 "bsf %1, %%eax\n"
                 "dec %%cx\n"
                 "jnz 1b\n"
                 :
                 : "i"(kLoopIterations), "r"(0x80000000u)
                 : "eax", "ecx", "cc");
#endif
}

Uint64 _ReadTimeStamp()
{
#if VH_X86
    return __rdtsc();
#else
    return 0;
#endif
}

} // namespace

bool PXIsCPUIDSupported()
{
#if VH_X86
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

bool PXGetCPUVendorString(char* buffer, Uint32 size)
{
    char vendor[13] = "Unknown";
    Uint32 highest = 0;
    const bool known = PXIsCPUIDSupported() && _ReadVendor(vendor, highest);
    if (!known)
        std::strcpy(vendor, "Unknown");
    // The vendor has 12 characters, so a buffer below 13 bytes gets no terminator.
    // PXGetCPUVendorText keeps its last byte out of the copy for this reason.
    if (buffer && size)
        std::strncpy(buffer, vendor, size);
    return known;
}

bool PXGetCPUVendorText(cIKWString& out)
{
    char buffer[256] = {};
    if (!PXGetCPUVendorString(buffer, sizeof buffer - 1))
    {
        out.FromChar("");
        return false;
    }
    out.FromChar(buffer);
    return true;
}

Uint32 PXGetCPUFeatures()
{
    Uint32 eax = 0;
    Uint32 edx = 0;
    return PXIsCPUIDSupported() && _ReadLeaf1(eax, edx) ? edx : 0;
}

Uint16 PXReadCPUIDFamily()
{
    Uint32 eax = 0;
    Uint32 edx = 0;
    // Bits 8 to 11 only, without the extended family: an EAX of 0x000306A9 gives 6.
    return _ReadLeaf1(eax, edx) ? static_cast<Uint16>((eax >> 8) & 15) : kPXNoFamily;
}

Uint16 PXGetCPUFamilyCode()
{
    // Processors without the instruction do not run this program.
    Uint16 family = PXIsCPUIDSupported() ? PXReadCPUIDFamily() : kPXNoFamily;
    // Tested after the family was read, since that read sets the flag. kPXNoFamily already has the
    // bit and stays as it is.
    if (gNotIntel)
        family |= kPXNotIntelBit;
    return family;
}

bool PXIsNotIntel()
{
    return gNotIntel;
}

ePXSpeedMethod PXChooseSpeedMethod(Uint16 familyCode, Uint32 features, Sint32 cyclesPerIteration,
                                   Uint32& cycles)
{
    const bool notIntel = (familyCode & kPXNotIntelBit) != 0;
    // kPXNoFamily loses its top bit here and is held to 11, so it is treated as a late family of
    // another vendor.
    const Uint32 family = std::min<Uint32>(familyCode & ~kPXNotIntelBit, kLastFamily);
    // A forced count of 200 is cut to 150 and gives 150 * 4000 = 600000 cycles; family 6 without
    // one gives 38 * 4000 = 152000.
    if (cyclesPerIteration > 0)
        cycles = std::min<Uint32>(static_cast<Uint32>(cyclesPerIteration), kMaxCyclesPerIteration) *
                 kLoopIterations;
    else
        cycles = kLoopCycles[family] * kLoopIterations;
    if ((features & kTimeStampCounterBit) && cyclesPerIteration <= 0)
        return ePXSpeedMethod::kCycleCounter;
    // The table has no loop cost for these families. A forced count does not change this choice.
    if (family < 3 && !notIntel)
        return ePXSpeedMethod::kNone;
    return ePXSpeedMethod::kTimedLoop;
}

PXCPUSpeedRecord& PXMeasureCPUSpeed(PXCPUSpeedRecord& record, Sint32 cyclesPerIteration)
{
    Uint32 cycles = 0;
    switch (
        PXChooseSpeedMethod(PXGetCPUFamilyCode(), PXGetCPUFeatures(), cyclesPerIteration, cycles))
    {
        case ePXSpeedMethod::kCycleCounter:
            return PXMeasureCPUSpeedByCycleCounter(record);
        case ePXSpeedMethod::kTimedLoop:
            return PXMeasureCPUSpeedByTimedLoop(record, cycles);
        case ePXSpeedMethod::kNone:
            break;
    }
    record = {};
    return record;
}

PXCPUSpeedRecord& PXMeasureCPUSpeedByCycleCounter(PXCPUSpeedRecord& record)
{
    const Uint64 frequency = PXGetPerformanceFrequency();
    record = {};
    if (frequency == 0)
        return record;
    PXCPUSpeedRecord trials[kTrials];
    for (PXCPUSpeedRecord& trial : trials)
    {
        // A twentieth of a second, in counter ticks.
        const Sint64 wait = static_cast<Sint64>(frequency / 20);
        Uint64 q0 = 0;
        Uint64 q1 = 0;
        Uint64 q2 = 0;
        PXQueryPerformanceCounter(q0);
        // Two reads in a row: their distance is the cost of reading the counter, half of which is
        // taken off the run below.
        PXQueryPerformanceCounter(q1);
        const Uint64 deadline = q1 + static_cast<Uint64>(wait);
        const Uint64 c0 = _ReadTimeStamp();
        do
            PXQueryPerformanceCounter(q2);
        while (q2 < deadline);
        const Uint64 cycles = _ReadTimeStamp() - c0;
        const Sint64 run = static_cast<Sint64>(q2 - q1);
        const Sint64 half = static_cast<Sint64>(q1 - q0) >> 1;
        // Held at 0, which leaves the trial's speed at 0 instead of dividing by nothing.
        const Sint64 elapsed = run < half ? 0 : run - half;
        trial.cycles = static_cast<Uint32>(cycles);
        trial.time = static_cast<Uint32>(elapsed);
        // 150000000 cycles in 500000 ticks of a 10 MHz counter give 3000. The full 64-bit cycle
        // count is used, not the 32-bit one in the record, and both speed fields get the same
        // truncated value.
        if (elapsed != 0)
            trial.mhz = trial.mhzTruncated = static_cast<Uint32>(
                static_cast<long double>(cycles) * frequency / (elapsed * 1000000.0L));
    }
    record = PXMedianSpeedRecord(trials);
    return record;
}

PXCPUSpeedRecord& PXMeasureCPUSpeedByTimedLoop(PXCPUSpeedRecord& record, Uint32 cycles)
{
    const Uint64 frequency = PXGetPerformanceFrequency();
    record = {};
    if (frequency == 0)
        return record;
    Uint32 best = 0xffffffffu;
    for (Uint32 trial = 0; trial < kLoopTrials; ++trial)
    {
        Uint64 before = 0;
        Uint64 after = 0;
        PXQueryPerformanceCounter(before);
        _TimingLoop();
        PXQueryPerformanceCounter(after);
        // Interruptions can only lengthen a run, so the shortest one comes closest to the loop's
        // own cost.
        best = std::min(best, static_cast<Uint32>(after - before));
    }
    record = PXSpeedRecordFromTime(cycles, PXTimedLoopMicroseconds(best, frequency));
    return record;
}

Uint32 PXGetCPUSpeedMHz()
{
    PXCPUSpeedRecord record;
    // Nothing is cached: with the cycle counter, each call busily waits through three trials of a
    // twentieth of a second.
    return PXMeasureCPUSpeed(record, 0).mhz;
}

Uint32 PXTimedLoopMicroseconds(Uint32 ticks, Uint64 frequency)
{
    // In 64 bits: ticks x 100000 passes 32 bits from 42950 ticks on.
    const Uint64 tenths = static_cast<Uint32>(frequency) / 10;
    if (tenths == 0)
        return 0;
    // Adding half the divisor rounds to nearest: 500 ticks at 10 MHz give (50000000 + 500000) /
    // 1000000 = 50 microseconds.
    return static_cast<Uint32>((static_cast<Uint64>(ticks) * 100000 + tenths / 2) / tenths);
}

PXCPUSpeedRecord PXSpeedRecordFromTime(Uint32 cycles, Uint32 microseconds)
{
    if (microseconds == 0)
        return {};
    const Uint32 truncated = cycles / microseconds;
    // Cycles per microsecond are MHz. 152000 cycles in 53 microseconds give 2867 with remainder
    // 49, above 26, so 2868 is the rounded figure.
    const Uint32 rounded = truncated + (cycles % microseconds > microseconds / 2 ? 1 : 0);
    return {cycles, microseconds, truncated, rounded};
}

PXCPUSpeedRecord PXMedianSpeedRecord(const PXCPUSpeedRecord (&trials)[3])
{
    // Sorts a copy and returns a whole record, so the trials stay in order and the result's fields
    // all come from one trial.
    PXCPUSpeedRecord sorted[3] = {trials[0], trials[1], trials[2]};
    std::sort(std::begin(sorted), std::end(sorted),
              [](const PXCPUSpeedRecord& a, const PXCPUSpeedRecord& b) { return a.mhz < b.mhz; });
    return sorted[1];
}
