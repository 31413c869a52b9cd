#pragma once

#include "util/cIKWUnknown.h"

#include <cstdint>

struct sPXWindow;
struct sPXWindowMessage;

// Sees every message of the canvas window before the canvas does. Setting handled makes the
// filter's answer the window procedure's.
class cIKWWindowMessageFilter : public cIKWUnknown
{
public:
    virtual std::intptr_t FilterMessage(sPXWindow* window, const sPXWindowMessage& message,
                                        bool* handled) = 0;
};
