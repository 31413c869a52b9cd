#pragma once

#include "advisors/cIVYRTutorialRegistry.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cTutorialRegistryDefaults : public cIVYRTutorialRegistry
{
public:
    bool SetScriptState(cIKWLuaState*) override { return false; }
    const cVYRTutorialEntry* FindTutorial(Uint32) const override { return nullptr; }
    bool SetTutorialInProgress(Uint32, bool) override { return false; }
    bool GetNextTutorialCityLocation(const char*, Sint32&, Sint32&) const override { return false; }
};
