#pragma once

#include "util/cIKWUnknown.h"

#include <cstdint>

class cIKWString;
class cISndEventHandler;
class cISndEventMessage;
class cISndGroupTable;
class cISndListener;
class cISndListenerProps;
class cISndOutput;
class cISndRegisterSetManager;
class cISndUpdatable;
class cPXCriticalSection;

constexpr Uint32 kSndEventServiceID = 0x23cecba0;
constexpr Uint32 kSndEventServiceIID = 0x106077d2;
constexpr Uint32 kSndEventServiceClassID = 0xe41ce9fd;

// The sound engine's hub at run time: sound events go to its handlers, its clock steps the
// update clients (group 20 every tick, any other group at most every 250 ms), and it keeps the
// outputs, the listener, the master volume and the data-source class of each file extension.
class cISndEventService : public cIKWUnknown
{
public:
    // Clients of VisitUpdateClients: false ends the walk of the list being walked.
    using tClientVisitor = bool (*)(cISndUpdatable* client, std::uintptr_t a, std::uintptr_t b);

    // The service's own sub-objects, no reference added.
    virtual cISndListener* GetListener() = 0;
    virtual cISndListenerProps* GetListenerProps() = 0;

    // The Send forms make the event and dispatch it at once under the service lock.
    virtual bool SendEventWithObject(Uint32 eventId, cIKWUnknown* object) = 0;
    virtual bool SendEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2, Uint32 d3,
                               Uint32 d4) = 0;
    virtual bool SendEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) = 0;
    // The handlers from the front until one answers true; whether one did.
    virtual bool DispatchEvent(cISndEventMessage* event) = 0;
    // The Post forms queue the event for the next Update.
    virtual bool PostEventWithObject(Uint32 eventId, cIKWUnknown* object) = 0;
    virtual bool PostEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2, Uint32 d3,
                               Uint32 d4) = 0;
    virtual bool PostEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) = 0;
    virtual bool PostEvent(cISndEventMessage* event) = 0;
    // A new event in the interface iid, with a reference for the caller.
    virtual bool CreateEvent(Uint32 eventId, Uint32 iid, void** out, Uint32 d1, Uint32 d2,
                             Uint32 d3, Uint32 d4) = 0;
    virtual bool CreateEmptyEvent(Uint32 iid, void** out) = 0;
    virtual bool AddEventHandler(cISndEventHandler* handler) = 0;
    virtual bool RemoveEventHandler(cISndEventHandler* handler) = 0;

    virtual bool Update(Uint32 elapsedMs) = 0;
    virtual bool IsSoundEnabled() = 0;
    virtual void SetDataDirectory(const cIKWString& directory) = 0;
    virtual cIKWString* GetDataDirectory() = 0;
    virtual bool Is3DEnabled() = 0;
    virtual void Set3DEnabled(bool enabled) = 0;

    // Extensions are kept lower-cased and trimmed, without their dot.
    virtual bool SetDataSourceClassForExtension(const cIKWString& extension, Uint32 classId) = 0;
    virtual bool GetDataSourceClassForExtension(const cIKWString& extension, Uint32& classId) = 0;
    virtual Uint32 GetExtensionCount() = 0;
    virtual bool GetExtensionClassAt(Uint32 index, Uint32& classId) = 0;
    virtual bool GetExtensionAfter(Uint32 steps, cIKWString& extension) = 0;

    virtual Uint32 GetMasterVolume() = 0;
    virtual bool RefreshMasterVolume(Uint32 ignored) = 0;

    virtual bool AddUpdateClient(cISndUpdatable* client, Uint32 group) = 0;
    virtual bool RemoveUpdateClient(cISndUpdatable* client) = 0;
    virtual bool VisitUpdateClients(tClientVisitor visitor, std::uintptr_t a, std::uintptr_t b) = 0;
    virtual bool SetActive() = 0;
    virtual bool ClearActive() = 0;

    virtual bool AddOutput(cISndOutput* output) = 0;
    virtual bool RemoveOutput(cISndOutput* output) = 0;
    virtual bool HasOutput(cISndOutput* output) = 0;
    virtual Uint32 GetOutputCount() = 0;

    virtual bool FindSoundByTag(Uint32 tag, Uint32 iid, void** out) = 0;
    virtual bool HasSoundWithTag(Uint32 tag) = 0;
    virtual cPXCriticalSection* GetLock() = 0;
    virtual cISndRegisterSetManager* GetRegisterSetManagerRaw() = 0;
    virtual bool GetRegisterSetManager(cISndRegisterSetManager** out) = 0;
    virtual cISndGroupTable* GetGroupTableRaw() = 0;
    virtual bool GetGroupTable(cISndGroupTable** out) = 0;
    // Keeps a reference until the end of the next dispatch.
    virtual bool DeferRelease(cIKWUnknown* object) = 0;
    virtual void StopAllSounds() = 0;
    virtual void SetTestOutputMode(bool on) = 0;
    virtual bool IsTestOutputMode() = 0;
    // What the update callback's timer server reports; 0 before Init.
    virtual Uint32 GetUpdateTimerSetting() = 0;
    virtual void SetSoundEnabled(bool enabled) = 0;
};
