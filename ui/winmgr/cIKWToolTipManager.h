#pragma once

#include "framework/cIKWWinMsgTarget.h"

class cIKWFont;
class cIKWWin;
struct KWToolTipRequest;

constexpr Uint32 kKWToolTipManagerCID = 0x22c010ce;
constexpr Uint32 kKWToolTipManagerIID = 0x22c010cd;
constexpr Uint32 kKWToolTipWinIID = 0x22c010cf;
constexpr Uint32 kKWToolTipWinID = 0x82f0121d;

// Commands posted to the tooltip window.
constexpr Uint32 kKWToolTipCmdShow = 0xe2c7c838;
constexpr Uint32 kKWToolTipCmdHide = 0xe2c7c839;
constexpr Uint32 kKWToolTipCmdTextColor = 0xe2c7c83a;
constexpr Uint32 kKWToolTipCmdBackColor = 0xe2c7c83b;
constexpr Uint32 kKWToolTipCmdBorderColor = 0xe2c7c83c;

// The one tooltip manager: it answers the tooltip messages of the tick message server
// (DoMessage) and shows at most one tip at a time in its window under the main window.
class cIKWToolTipManager : public cIKWWinMsgTarget
{
public:
    // Once the main window exists; true and nothing done without it.
    virtual bool Init(cIKWFont* font, Sint8 marginX, Sint8 marginY) = 0;
    virtual bool Shutdown() = 0;
};

// The tooltip window's own interface.
class cIKWToolTipWin : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool SetStyle(cIKWFont* font, Sint8 marginX, Sint8 marginY) = 0;
    virtual bool SetContent(const KWToolTipRequest& request) = 0;
};
