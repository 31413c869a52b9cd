#pragma once

#include "util/cIKWUnknown.h"

// The terrain's overlay of cells, as the city view's input controls ask it.
class cITRNCellOverlay : public cIKWUnknown
{
public:
    // Whether the input controls keep their own cell outline hidden.
    virtual bool HidesControlOverlay() const = 0;
};
