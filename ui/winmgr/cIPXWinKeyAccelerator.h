#pragma once

#include "util/cIKWUnknown.h"

struct KWWinMsg;

constexpr Uint32 kPXWinKeyAcceleratorCID = 0x42e967be;
constexpr Uint32 kPXWinKeyAcceleratorIID = 0xe2c1b3c4;

// A window's key bindings. Declared with the operations called so far, in its slot order; the
// accelerator itself comes with the window toolkit.
class cIPXWinKeyAccelerator : public cIKWUnknown
{
public:
    // Sends what a key-down or key-up record is bound to; true when a binding matched.
    virtual bool Dispatch(const KWWinMsg* msg) = 0;
};
