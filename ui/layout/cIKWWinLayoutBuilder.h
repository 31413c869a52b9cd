#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;
class cIKWWinGenHandler;

constexpr Uint32 kKWWinLayoutBuilderIID = 0x7a4a48ed;

// What the layout service's next parse builds under.
class cIKWWinLayoutBuilder : public cIKWUnknown
{
public:
    // The window under which the next parse attaches its top records; null attaches them to the
    // main window.
    virtual bool SetParentWindow(cIKWWin* parent) = 0;
    // Handed to every generic window that a record creates.
    virtual bool SetElementContext(cIKWWinGenHandler* context) = 0;
};
