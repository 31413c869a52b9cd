#pragma once

#include "framework/KWFrameWorkIDs.h"

// The framework's platform interface, asked for with kKWIIDFrameWorkW32: the program's module
// handle and the application's main window. Handles are opaque to everything above the
// platform layer.
class cIKWFrameWorkW32 : public cIKWUnknown
{
public:
    virtual void* GetInstanceHandle() const = 0;
    // Null clears it.
    virtual void SetMainWindowHandle(void* window) = 0;
    virtual void* GetMainWindowHandle() const = 0;
};
