#pragma once

#include "util/cIKWUnknown.h"

// The message handler through which game code gives a generic window its behaviour. Declared
// ahead for the layout scripts, which hand it to the window; its handler operations come with
// the generic window.
class cIKWWinGenHandler : public cIKWUnknown
{
};
