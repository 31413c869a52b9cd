#pragma once

#include "advisors/cIVYRTutorialSystem.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"

class cIKWLuaState;
class cIKWString;
class cVYRTutorialController;

constexpr Uint32 kVYRMessageTutorial_EndTutorial = 0xaa3840e6;

// The city's tutorial system: which tutorial runs and at which step, kept across saves, and the
// controller that shows it while it runs.
class cVYRTutorialSystem final : public cIVYRTutorialSystem,
                                 public cIKWMessageTarget,
                                 public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kCheatCode = 0x6a382baf;

    cVYRTutorialSystem();
    ~cVYRTutorialSystem() override;
    cVYRTutorialSystem(const cVYRTutorialSystem&) = delete;
    cVYRTutorialSystem& operator=(const cVYRTutorialSystem&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();
    // The system constructed last, or null.
    static cVYRTutorialSystem* Get();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void StartTutorial() override;
    bool EndTutorial(bool completed) override;
    cIKWLuaState* GetLuaState();
    bool IsTutorialRunning() const override { return mbRunning; }
    bool IsEdgeScrollAllowed() const override;
    cVYRTutorialTask* GetCurrentTask() const override;
    Uint32 GetStep() const override { return mStep; }
    Uint32 GetTutorialID() const override { return mTutorialID; }
    bool OnWindowCommand(const Uint32 (&command)[4]) override;
    void RefreshWindowStates() override;
    bool OnItemMenuShown(cIKWUnknown* menu) override;
    bool FilterCityPointer(Sint32& x, Sint32& y, Sint32 phase) override;
    bool SetTutorialStep(Uint32 tutorialId, Uint32 step) override;
    bool NotifyZoningRefused(Uint32 code) override;
    void SetStep(Uint32 step) { mStep = step; }
    void IncrementStep() { ++mStep; }

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions other than 2.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRTutorialSystemCID; }

    // The typed cheat line, with or without its code word in front.
    void OnCheatText(const char* text);
    cVYRTutorialController* GetController() const { return mpController.get(); }
    bool HasEndedIncomplete() const { return mbEndedIncomplete; }

private:
    void _RegisterMessages(bool add);
    void _ResetTutorial(Uint32 id);
    void _SaveTutorial(Uint32 id);

    Uint32 mRefCount = 0;
    bool mbRunning = false;
    Uint32 mStep = 0;
    Uint32 mTutorialID = 0xFFFFFFFFu;
    bool mbEndedIncomplete = false;
    bool mbRestartDone = false;
    bool mbInitialized = false;
    cKWRefPtr<cIKWLuaState> mpLua;
    cKWRefPtr<cVYRTutorialController> mpController;
};

// A window command of the game's windows; false holds it back while a tutorial runs.
bool VYRTutorialAllows(const Uint32 (&command)[4]);
