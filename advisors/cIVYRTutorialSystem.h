#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRTutorialSystemIID = 0xaa3836f6;
constexpr Uint32 kVYRTutorialSystemCID = 0xaa3836fb;

class cVYRTutorialTask;

// The city's tutorial system, as the city view, the game panels and the simulators that hold
// back while a tutorial runs ask it.
class cIVYRTutorialSystem : public cIVYRCitySubsystem
{
public:
    virtual bool IsTutorialRunning() const = 0;
    // The tutorial that runs or ran last; 0xFFFFFFFF before any.
    virtual Uint32 GetTutorialID() const { return 0xFFFFFFFFu; }
    virtual Uint32 GetStep() const { return 0; }
    virtual void StartTutorial() {}
    virtual bool EndTutorial(bool completed) { return completed; }
    virtual bool IsEdgeScrollAllowed() const { return true; }
    virtual cVYRTutorialTask* GetCurrentTask() const { return nullptr; }
    // A window command record of four words; false holds the command back.
    virtual bool OnWindowCommand(const Uint32 (&)[4]) { return true; }
    virtual void RefreshWindowStates() {}
    // An item menu the player opened, for the current task to allow only its item in.
    virtual bool OnItemMenuShown(cIKWUnknown* menu) = 0;
    // False holds the pointer action back; the point may be moved.
    virtual bool FilterCityPointer(Sint32&, Sint32&, Sint32) { return true; }
    virtual bool SetTutorialStep(Uint32, Uint32) { return false; }
    virtual bool NotifyZoningRefused(Uint32) { return true; }
};
