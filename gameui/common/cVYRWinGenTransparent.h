#pragma once

#include "ui/window/KWWinGen.h"

constexpr Uint32 kVYRWinGenTransparentClassID = 0x89e1567c;

// A container that lets the mouse through wherever it has no child: a point is its own only
// where a visible child that takes the mouse has it.
class cVYRWinGenTransparent : public KWWinGen
{
public:
    // Made by the class registry; answers the generic window interface.
    static cIKWUnknown* Create();
    cVYRWinGenTransparent() = default;
    cVYRWinGenTransparent(cIKWWinMgr* manager, cKWKeyboardState* context)
        : KWWinGen(manager, context)
    {
    }

    bool ContainsPoint(Sint32 x, Sint32 y) override;

protected:
    ~cVYRWinGenTransparent() override = default;
};
