#pragma once

#include "util/PXSystemInfo.h"

// Lua computes in doubles: a unit left at 24-bit precision is raised to 53 bits for the scope
// and lowered again after it. Any other setting is left as found.
class cKWLuaPrecisionGuard
{
public:
    cKWLuaPrecisionGuard() : mbLowered(PXGetFPUPrecision() == kSingle)
    {
        if (mbLowered)
            PXSetFPUPrecision(kDouble);
    }
    ~cKWLuaPrecisionGuard()
    {
        if (mbLowered)
            PXSetFPUPrecision(kSingle);
    }
    cKWLuaPrecisionGuard(const cKWLuaPrecisionGuard&) = delete;
    cKWLuaPrecisionGuard& operator=(const cKWLuaPrecisionGuard&) = delete;

private:
    static constexpr Sint32 kSingle = 0;
    static constexpr Sint32 kDouble = 1;
    const bool mbLowered;
};
