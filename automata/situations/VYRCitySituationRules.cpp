/*
 * Small stateless calculations for city situations that turn loose input into bounded results.
 */
#include "automata/situations/VYRCitySituationRules.h"

#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>

// For "go 0x1F now" the first word and the prefix are skipped, 1 * 16 + 15 gives 31, and the third
// word is not read.
Uint32 VYRSituationCheatId(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    Uint64 value = 0;
    bool digits = false;
    for (; *p && *p != ' ' && *p != '\t'; ++p)
    {
        const char c = *p;
        Uint32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<Uint32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<Uint32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<Uint32>(c - 'A' + 10);
        else
            return 0;
        value = value * 16 + digit;
        // Tested after each digit, so the 64-bit value cannot overflow however long the word is.
        if (value > 0xffffffffull)
            return 0;
        digits = true;
    }
    return digits ? static_cast<Uint32>(value) : 0;
}

Sint32 VYRSituationScriptState(Float64 value)
{
    if (std::isnan(value))
        return 0;
    // The range tests come before the cast, which is undefined for a number outside Sint32.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return static_cast<Sint32>(-2147483647 - 1);
    return static_cast<Sint32>(value);
}

Uint32 VYRNetworkCoverageCount(Sint32 cellsMin, Sint32 cellsMax, cPXMersenneTwister& random)
{
    Sint64 count = cellsMin;
    // The difference is taken in 64 bits because cellsMax - cellsMin can exceed Sint32.
    if (cellsMax > cellsMin)
        count = static_cast<Sint64>(cellsMin) +
                random.Uniform(static_cast<Uint32>(static_cast<Sint64>(cellsMax) - cellsMin));
    return static_cast<Uint32>(std::clamp<Sint64>(count, 8, 50));
}

Float32 VYRTargetMarkerScale(Float32 distance)
{
    // Distance 100 gives 0.32; from 250 on the scale stays at 0.5.
    return std::clamp(0.2f + 0.0012f * distance, 0.2f, 0.5f);
}

