#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWGraphicDriverListIID = 0x5ad24c36;

// The drivers the graphics system could open, by index, for a settings dialog.
class cIKWGraphicDriverList : public cIKWUnknown
{
public:
    virtual Uint32 GetCount() = 0;
    // The driver's whole description.
    virtual bool GetName(Uint32 index, cIKWString& out) = 0;
    virtual bool IsValid(Uint32 index) = 0;
    // Makes the driver current with its window at 1024 x 768; true when the canvas is open
    // afterwards. The mode must be one of the driver's but is not used further.
    virtual bool SelectDriver(Uint32 index, Uint32 mode) = 0;
};
