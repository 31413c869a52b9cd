#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;

constexpr Uint32 kVYRWinRCIIID = 0x89e1574c;
constexpr Uint32 kVYRWinRCIClassID = 0xc7a0e17e;

// A demand indicator: the sum of a few of the demand simulator's demands as one bar from the
// window's middle, up (or right) for demand and down (or left) for surplus.
class cIVYRWinRCI : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWWin* GetWindow() = 0;
    // 0xAARRGGBB; shown from the next drawing on.
    virtual void SetBarColour(Uint32 colour) = 0;
    // At most 16 ids are kept; false when there is no demand simulator to add them up.
    virtual bool SetDemandIds(const Uint32* ids, Sint32 count) = 0;
};
