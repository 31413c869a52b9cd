#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndRefreshableIID = 0xaa11a64f;

// A sound that can re-apply its register mapper, so that a change of the engine's global
// registers (the duck level) reaches it while it plays.
class cISndRefreshable : public cIKWUnknown
{
public:
    virtual bool Refresh() = 0;
};
