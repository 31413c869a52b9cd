#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWWinLayoutCOMDirectorID = 0x9a3559b0;

// The class registry of the UI layout module: the layout service, its document, the window
// record element and the placeholder window. Starting it adds the layout service to the
// framework.
class cKWWinLayoutCOMDirector : public cKWCOMDirector
{
public:
    cKWWinLayoutCOMDirector();

    Uint32 GetDirectorID() const override { return kKWWinLayoutCOMDirectorID; }
    // True in every case.
    bool OnStart(cIKWCOM* com) override;
};

// The one director, made on the first call; no reference is added.
cKWWinLayoutCOMDirector* KWGetWinLayoutCOMDirector();
