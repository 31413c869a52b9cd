#pragma once

#include "util/cIKWUnknown.h"

class cIKWWinGenHandler;

constexpr Uint32 kKWWinGenIID = 0x5386d516;

// The generic window's own interface. Declared with the operations called so far, in its slot
// order; the window itself comes with the window toolkit.
class cIKWWinGen : public cIKWUnknown
{
public:
    // Replaces the message handler (null removes it), telling the old one and the new one.
    virtual bool SetMsgHandler(cIKWWinGenHandler* handler) = 0;
};
