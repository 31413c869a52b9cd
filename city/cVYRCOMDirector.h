#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kVYRCOMDirectorID = 0x63cc0af8;

// The class registry of the game's own classes. Made once, on first use; its construction
// first brings the directors of the program's other modules into the framework's exported
// director, so that one GetClassObject finds the classes of every module; its start starts
// those of them that make services.
class cVYRCOMDirector : public cKWCOMDirector
{
public:
    cVYRCOMDirector();

    // Starts the adopted module directors that need a start.
    bool OnStart(cIKWCOM* com) override;
    Uint32 GetDirectorID() const override { return kVYRCOMDirectorID; }
};

// The one instance, constructed on the first call.
cVYRCOMDirector& VYRGetCOMDirector();
