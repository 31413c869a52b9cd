#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIKWWin;
class cIKWWinGenHandler;

constexpr Uint32 kKWWinLayoutNodeIID = 0x9a4527cb;

// The window side of a layout element.
class cIKWWinLayoutNode : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetNodeWindow() = 0;
    virtual void SetOwnsWindow(bool owns) = 0;
    virtual void SetNodeWindow(cIKWWin* window) = 0;
    // Given to the window as its message handler when the window is a generic window.
    virtual void SetGenContent(cIKWWinGenHandler* content) = 0;
    // The window's record as script text, in a new string with one reference for the caller;
    // false without a window.
    virtual bool WriteRecord(cIKWString** out) = 0;
};
