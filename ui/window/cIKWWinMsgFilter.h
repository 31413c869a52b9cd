#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;
struct KWWinMsg;

constexpr Uint32 kKWWinMsgFilterIID = 0xc6ae7085;

// An object that sees a window's messages before the window does.
class cIKWWinMsgFilter : public cIKWUnknown
{
public:
    // True when the message was consumed.
    virtual bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) = 0;
};
