#pragma once

#include "util/PXTypes.h"

// Shows a cursor of the window manager's cursor manager for the life of a scope, and returns to
// the one before it at the end. Does nothing without a window manager or cursor manager.
class cKWScopedCursor
{
public:
    explicit cKWScopedCursor(Uint32 cursorId);
    ~cKWScopedCursor();
    cKWScopedCursor(const cKWScopedCursor&) = delete;
    cKWScopedCursor& operator=(const cKWScopedCursor&) = delete;

private:
    bool mbPushed = false;
};
