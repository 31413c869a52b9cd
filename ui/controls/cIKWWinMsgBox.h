#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinMsgBoxCID = 0x00000593;
constexpr Uint32 kKWWinMsgBoxIID = 0x0000057c;

// The modal message box, as the window manager runs it. Declared with the operations called so
// far, in its slot order.
class cIKWWinMsgBox : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool Setup(const cIKWString& text, Uint32 buttonSet) = 0;
    virtual bool Setup(const cIKWString& text, const cIKWString& caption, Uint32 buttonSet) = 0;
    virtual bool Shutdown() = 0;
};
