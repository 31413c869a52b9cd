#pragma once

#include "app/cIVYRApp.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cAppDefaults : public cIVYRApp
{
public:
    cIKWLuaState* GetGameLuaState() const override { return nullptr; }
    bool GetAdvisorScriptFolder(cIKWString&) override { return false; }
    cIVYRNation* GetNation() const override { return nullptr; }
    cIVYRRegion* GetCurrentRegion() const override { return nullptr; }
    cIVYRTutorialRegistry* GetTutorialRegistry() const override { return nullptr; }
    cVYRNewCitySettings* GetNewCitySettings() override { return nullptr; }
    Uint32 GetCurrentTutorialID() const override { return 0xFFFFFFFFu; }
    cVYRRenderSettings* GetRenderSettings() override { return nullptr; }
    bool GetPendingLink() const override { return pendingLink; }
    void SetPendingLink(bool pending) override { pendingLink = pending; }

    // Public, so a test can read or preset it without the interface's calls.
    bool pendingLink = false;
};
