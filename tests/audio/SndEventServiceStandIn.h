/*
 * Implements the sound event service with fixed answers, no state and no use of the arguments, so
 * calls never affect each other and may come in any order. Queries describe an empty, disabled
 * service through null pointers, zero counts and false. Adding a handler, update client or output
 * reports success but keeps nothing, so a caller that checks the result goes on while later
 * lookups still find nothing.
 */
#pragma once

// The defaults of the sound event service for stand-ins: every operation refuses or answers
// nothing, so a stand-in writes only the operations its test watches.
#include "audio/cISndEventService.h"

class cSndEventServiceDefaults : public cISndEventService
{
public:
    cISndListener* GetListener() override { return nullptr; }
    cISndListenerProps* GetListenerProps() override { return nullptr; }
    bool SendEventWithObject(Uint32, cIKWUnknown*) override { return false; }
    bool SendEventFull(Uint32, cIKWUnknown*, Uint32, Uint32, Uint32, Uint32) override
    {
        return false;
    }
    bool SendEventData(Uint32, Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool DispatchEvent(cISndEventMessage*) override { return false; }
    bool PostEventWithObject(Uint32, cIKWUnknown*) override { return false; }
    bool PostEventFull(Uint32, cIKWUnknown*, Uint32, Uint32, Uint32, Uint32) override
    {
        return false;
    }
    bool PostEventData(Uint32, Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool PostEvent(cISndEventMessage*) override { return false; }
    // The out pointer is not written, so a caller has to check the result, or start from null,
    // before using it.
    bool CreateEvent(Uint32, Uint32, void**, Uint32, Uint32, Uint32, Uint32) override
    {
        return false;
    }
    bool CreateEmptyEvent(Uint32, void**) override { return false; }
    // True although the handler is dropped: no event will reach it. A test that needs delivery
    // overrides this together with the send operations.
    bool AddEventHandler(cISndEventHandler*) override { return true; }
    bool RemoveEventHandler(cISndEventHandler*) override { return true; }
    bool Update(Uint32) override { return false; }
    bool IsSoundEnabled() override { return false; }
    void SetDataDirectory(const cIKWString&) override {}
    cIKWString* GetDataDirectory() override { return nullptr; }
    bool Is3DEnabled() override { return false; }
    void Set3DEnabled(bool) override {}
    bool SetDataSourceClassForExtension(const cIKWString&, Uint32) override { return false; }
    bool GetDataSourceClassForExtension(const cIKWString&, Uint32&) override { return false; }
    Uint32 GetExtensionCount() override { return 0; }
    bool GetExtensionClassAt(Uint32, Uint32&) override { return false; }
    bool GetExtensionAfter(Uint32, cIKWString&) override { return false; }
    // The same value SndEventServiceTest expects from a newly made real service.
    Uint32 GetMasterVolume() override { return 1024; }
    bool RefreshMasterVolume(Uint32) override { return true; }
    bool AddUpdateClient(cISndUpdatable*, Uint32) override { return true; }
    bool RemoveUpdateClient(cISndUpdatable*) override { return true; }
    // The visitor is not called, so this looks like a walk over an empty list.
    bool VisitUpdateClients(tClientVisitor, std::uintptr_t, std::uintptr_t) override
    {
        return true;
    }
    bool SetActive() override { return true; }
    bool ClearActive() override { return true; }
    bool AddOutput(cISndOutput*) override { return true; }
    // False even after AddOutput answered true, because no output is ever held; HasOutput and
    // GetOutputCount agree with that.
    bool RemoveOutput(cISndOutput*) override { return false; }
    bool HasOutput(cISndOutput*) override { return false; }
    Uint32 GetOutputCount() override { return 0; }
    bool FindSoundByTag(Uint32, Uint32, void**) override { return false; }
    bool HasSoundWithTag(Uint32) override { return false; }
    // Code under test that locks through this pointer needs an override that returns a real
    // critical section.
    cPXCriticalSection* GetLock() override { return nullptr; }
    cISndRegisterSetManager* GetRegisterSetManagerRaw() override { return nullptr; }
    bool GetRegisterSetManager(cISndRegisterSetManager**) override { return false; }
    cISndGroupTable* GetGroupTableRaw() override { return nullptr; }
    bool GetGroupTable(cISndGroupTable**) override { return false; }
    bool DeferRelease(cIKWUnknown*) override { return true; }
    void StopAllSounds() override {}
    void SetTestOutputMode(bool) override {}
    bool IsTestOutputMode() override { return false; }
    Uint32 GetUpdateTimerSetting() override { return 0; }
    void SetSoundEnabled(bool) override {}
};
