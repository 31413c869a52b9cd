#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

#include <cstdint>

constexpr Uint32 kKWWinLayoutAreaIID = 0x5a356159;

// The area of a layout element, for the document's broadcast and hit test.
class cIKWWinLayoutArea : public cIKWUnknown
{
public:
    virtual bool ReceiveBroadcast(std::uintptr_t value) = 0;
    // False without a window.
    virtual bool SetElementArea(const KWRect& area) = 0;
    virtual bool GetElementArea(KWRect& out) = 0;
    // True when the element took the hit.
    virtual bool HandleHit(const KWPoint& point, std::uintptr_t value) = 0;
};
