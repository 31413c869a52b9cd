#pragma once

#include "util/cIKWUnknown.h"

class cIKWCanvas;
class cIKWWindowMessageFilter;
struct sPXWindow;

constexpr Uint32 kKWCanvasW32IID = 0xe46397db;

// The canvas's window-system face: the window itself and the filters of its messages.
class cIKWCanvasW32 : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWCanvas* GetCanvas() = 0;
    virtual sPXWindow* GetWindowHandle() = 0;
    // Always 0.
    virtual Uint16 GetReserved() = 0;
    // Adds at the end of the list, or removes; false for null, for adding a filter that is
    // listed or removing one that is not.
    virtual bool SetWindowMessageFilter(cIKWWindowMessageFilter* filter, bool add) = 0;
};
