#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;

constexpr Uint32 kKWWinMgrDefaultSysServiceID = 0xa417445e;
constexpr Uint32 kKWWinMgrIID = 0x000005a4;

// The window manager service. Declared with the operations called so far, in its slot order; the
// manager itself comes with the window toolkit.
class cIKWWinMgr : public cIKWUnknown
{
public:
    // The main window, from which the manager draws and under which top windows are attached;
    // without a reference, null before there is one.
    virtual cIKWWin* GetMainWindow() = 0;
};
