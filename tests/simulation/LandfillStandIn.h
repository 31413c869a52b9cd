#pragma once

// A landfill developer that reports the used and total capacity and the size the test sets.

#include "tests/city/ZoneFixture.h"

class cNeighborsLandfill : public cFakeLandfill
{
public:
    void GetLandfillCapacity(Uint32& usedOut, Uint32& totalOut) override
    {
        usedOut = used;
        totalOut = total;
    }
    Sint32 GetLandfillSize() override { return size; }
    Uint32 used = 0;
    Uint32 total = 0;
    Sint32 size = 0;
};
