#pragma once

#include "advisors/cIVYRTutorialSystem.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cTutorialSystemDefaults : public cIVYRTutorialSystem
{
public:
    Uint32 GetTutorialID() const override { return 0xFFFFFFFFu; }
    Uint32 GetStep() const override { return 0; }
    void StartTutorial() override {}
    bool EndTutorial(bool completed) override { return completed; }
    bool IsEdgeScrollAllowed() const override { return true; }
    cVYRTutorialTask* GetCurrentTask() const override { return nullptr; }
    bool OnWindowCommand(const Uint32 (&)[4]) override { return true; }
    void RefreshWindowStates() override {}
    bool FilterCityPointer(Sint32&, Sint32&, Sint32) override { return true; }
    bool SetTutorialStep(Uint32, Uint32) override { return false; }
    bool NotifyZoningRefused(Uint32) override { return true; }
};
