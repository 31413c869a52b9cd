#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kVYREditorCOMDirectorID = 0x84fe3294;

// The class registry of the developer editors. Starting it adds the exemplar registry service;
// at the framework's second start-up notification it registers the exemplar and cohort
// factories with the resource manager.
class cVYREditorCOMDirector : public cKWCOMDirector
{
public:
    cVYREditorCOMDirector();

    bool OnStart(cIKWCOM* com) override;
    Uint32 GetDirectorID() const override { return kVYREditorCOMDirectorID; }
    bool PreAppInit() override;
};

// The module's one director, built on the first call.
cVYREditorCOMDirector* GetEditorCOMDirector();
