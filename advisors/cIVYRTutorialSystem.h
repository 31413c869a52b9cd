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
    virtual Uint32 GetTutorialID() const = 0;
    virtual Uint32 GetStep() const = 0;
    virtual void StartTutorial() = 0;
    virtual bool EndTutorial(bool completed) = 0;
    virtual bool IsEdgeScrollAllowed() const = 0;
    virtual cVYRTutorialTask* GetCurrentTask() const = 0;
    // A window command record of four words; false holds the command back.
    virtual bool OnWindowCommand(const Uint32 (&)[4]) = 0;
    virtual void RefreshWindowStates() = 0;
    // An item menu the player opened, for the current task to allow only its item in.
    virtual bool OnItemMenuShown(cIKWUnknown* menu) = 0;
    // False holds the pointer action back; the point may be moved.
    virtual bool FilterCityPointer(Sint32&, Sint32&, Sint32) = 0;
    virtual bool SetTutorialStep(Uint32, Uint32) = 0;
    virtual bool NotifyZoningRefused(Uint32) = 0;
};
