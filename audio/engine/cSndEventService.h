/*
 * Declares one reference-counted object that answers as event service, system service, message
 * target, listener, listener properties and output control, so these roles share one lifetime and
 * one set of fields. Update clients, outputs, handlers and deferred releases are held by counted
 * reference, and each of these sets has a lock beside it. The depth counters next to the lists
 * record walks in progress. The listener's vectors and factors are plain floats in the service
 * itself, which is why the listener getters can return this.
 */
#pragma once

#include "audio/cISndEventService.h"
#include "audio/cISndListener.h"
#include "audio/cISndListenerProps.h"
#include "audio/cISndOutputControl.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWCallbackClient.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// These types stay incomplete in this header. A source file that creates, calls or destroys one of
// them needs its full header.
class cKWMessageQueue;
class cISndEventHandler;
class cISndOutput;
class cISndUpdatable;

constexpr Sint32 kSndEventServicePriority = 500000;
// The group argument of AddUpdateClient takes values like these two, and the class keeps one
// client list for the fast group and one for the slow.
constexpr Uint32 kSndFastUpdateGroup = 20;
constexpr Uint32 kSndSlowUpdateGroup = 250;

// The sound engine's hub as a system service. Every list has a lock of its own, and calls that
// change a list while it is walked wait in pending lists until the walk has ended, so a handler
// or a client may add or remove itself from inside its own call.
class cSndEventService final : public cISndEventService,
                               public cIKWSystemService,
                               public cIKWMessageTarget,
                               public cISndListener,
                               public cISndListenerProps,
                               public cISndOutputControl
{
public:
    cSndEventService();
    // Defined out of line because mpQueue is a unique_ptr to a type that is incomplete here. An
    // inline or defaulted destructor in this header would fail to compile wherever cKWMessageQueue
    // is not fully known.
    ~cSndEventService() override;
    // A copy would need a reference count, locks and client lists of its own, while users share
    // this one object by reference.
    cSndEventService(const cSndEventService&) = delete;
    cSndEventService& operator=(const cSndEventService&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    // One override serves each interface base that declares it, so the object has a single count
    // whichever interface pointer the holder has.
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndEventService
    cISndListener* GetListener() override { return this; }
    // Gives this same object seen through another base. The call adds no reference, so the pointer
    // is good only while the service is alive.
    cISndListenerProps* GetListenerProps() override { return this; }
    bool SendEventWithObject(Uint32 eventId, cIKWUnknown* object) override;
    bool SendEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2, Uint32 d3,
                       Uint32 d4) override;
    bool SendEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) override;
    bool DispatchEvent(cISndEventMessage* event) override;
    bool PostEventWithObject(Uint32 eventId, cIKWUnknown* object) override;
    bool PostEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2, Uint32 d3,
                       Uint32 d4) override;
    bool PostEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) override;
    bool PostEvent(cISndEventMessage* event) override;
    bool CreateEvent(Uint32 eventId, Uint32 iid, void** out, Uint32 d1, Uint32 d2, Uint32 d3,
                     Uint32 d4) override;
    bool CreateEmptyEvent(Uint32 iid, void** out) override;
    bool AddEventHandler(cISndEventHandler* handler) override;
    bool RemoveEventHandler(cISndEventHandler* handler) override;
    bool Update(Uint32 elapsedMs) override;
    bool IsSoundEnabled() override { return mbSoundEnabled; }
    void SetDataDirectory(const cIKWString& directory) override;
    // Points at the member itself, not at a copy, so it must not be kept beyond the service's
    // life.
    cIKWString* GetDataDirectory() override { return &mDataDirectory; }
    bool Is3DEnabled() override { return mb3DEnabled; }
    void Set3DEnabled(bool enabled) override { mb3DEnabled = enabled; }
    bool SetDataSourceClassForExtension(const cIKWString& extension, Uint32 classId) override;
    bool GetDataSourceClassForExtension(const cIKWString& extension, Uint32& classId) override;
    Uint32 GetExtensionCount() override;
    bool GetExtensionClassAt(Uint32 index, Uint32& classId) override;
    bool GetExtensionAfter(Uint32 steps, cIKWString& extension) override;
    // Answers from the stored field, 1024 after construction, and asks no output for its volume.
    Uint32 GetMasterVolume() override { return mMasterVolume; }
    bool RefreshMasterVolume(Uint32 ignored) override;
    bool AddUpdateClient(cISndUpdatable* client, Uint32 group) override;
    bool RemoveUpdateClient(cISndUpdatable* client) override;
    bool VisitUpdateClients(tClientVisitor visitor, std::uintptr_t a, std::uintptr_t b) override;
    bool SetActive() override;
    bool ClearActive() override;
    bool AddOutput(cISndOutput* output) override;
    bool RemoveOutput(cISndOutput* output) override;
    bool HasOutput(cISndOutput* output) override;
    Uint32 GetOutputCount() override;
    bool FindSoundByTag(Uint32 tag, Uint32 iid, void** out) override;
    bool HasSoundWithTag(Uint32 tag) override;
    // This lock is separate from the update, output, handler and deferred locks. Holding it does
    // not by itself keep those lists still.
    cPXCriticalSection* GetLock() override { return &mServiceLock; }
    cISndRegisterSetManager* GetRegisterSetManagerRaw() override;
    bool GetRegisterSetManager(cISndRegisterSetManager** out) override;
    cISndGroupTable* GetGroupTableRaw() override;
    bool GetGroupTable(cISndGroupTable** out) override;
    bool DeferRelease(cIKWUnknown* object) override;
    void StopAllSounds() override;
    void SetTestOutputMode(bool on) override { mbTestOutput = on; }
    bool IsTestOutputMode() override { return mbTestOutput; }
    Uint32 GetUpdateTimerSetting() override;
    void SetSoundEnabled(bool enabled) override { mbSoundEnabled = enabled; }

    // cIKWSystemService; Init and Shutdown also serve the listener.
    Uint32 GetServiceID() const override { return mServiceID; }
    void SetServiceID(Uint32 serviceId) override { mServiceID = serviceId; }
    Sint32 GetServicePriority() const override { return kSndEventServicePriority; }
    // Constant, so the answer stays true even before Init and after Shutdown, and
    // SetServiceRunning has nothing to change. Code that needs the real state must not rely on it.
    bool IsServiceRunning() const override { return true; }
    void SetServiceRunning(bool) override {}
    bool Init() override;
    bool Shutdown() override;
    // Idle and tick calls do no sound work here. Work put into Update is not reached through them.
    bool OnIdle(Uint32) override { return false; }
    bool OnTick(Uint32) override { return true; }
    Sint32 GetServiceIdlePriority() const override { return kSndEventServicePriority; }

    // cIKWMessageTarget
    bool DoMessage(cIKWMessage* message) override;

    // cISndListener
    void CommitDeferred() override;
    void GetPosition(float& x, float& y, float& z) override;
    bool SetPosition(float x, float y, float z) override;
    void GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX, float& topY,
                        float& topZ) override;
    bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                        float topZ) override;
    cISndListenerProps* GetProps() override { return this; }

    // cISndListenerProps
    void GetVelocity(float& x, float& y, float& z) override;
    bool SetVelocity(float x, float y, float z) override;
    void GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                float& velocityY, float& velocityZ, float& frontX, float& frontY, float& frontZ,
                float& topX, float& topY, float& topZ) override;
    bool SetAll(float positionX, float positionY, float positionZ, float velocityX, float velocityY,
                float velocityZ, float frontX, float frontY, float frontZ, float topX, float topY,
                float topZ) override;
    void GetDopplerFactor(float& factor) override { factor = mDopplerFactor; }
    bool SetDopplerFactor(float factor) override;
    void GetRolloffFactor(float& factor) override { factor = mRolloffFactor; }
    bool SetRolloffFactor(float factor) override;
    void GetDistanceFactor(float& factor) override { factor = mDistanceFactor; }
    bool SetDistanceFactor(float factor) override;

    // cISndOutputControl
    bool Control(Uint32 a, float b, Uint32 c, Uint32 d, Uint32 e) override;
    bool ControlAll(Uint32 a, Uint32 b, Uint32 c, Uint32 d) override;

private:
    using tUpdatables = std::list<cKWRefPtr<cISndUpdatable>>;
    using tHandlers = std::list<cKWRefPtr<cISndEventHandler>>;

    bool _Send(cISndEventMessage* event);
    bool _Post(cISndEventMessage* event);
    cKWRefPtr<cISndEventMessage> _MakeEvent(Uint32 eventId, cIKWUnknown* object, Uint32 slot);
    // Calls work on every output answering iid, under the output lock; the outputs' answers
    // are and-ed.
    template <typename T, typename tWork>
    bool _ForwardToOutputs(Uint32 iid, tWork&& work);
    void _ApplyPendingClients();
    // Setting and looking up an extension must use the same normal form, or a class stored under
    // one spelling is not found under another.
    static std::string _NormalisedExtension(const cIKWString& extension);
    // Static because a plain callback pointer carries no this; the object has to arrive through
    // context.
    static void _UpdateCallback(void* context);

    bool mbDataDirectorySet = false;
    cPXString mDataDirectory;
    std::unique_ptr<cKWMessageQueue> mpQueue;
    // Starts at zero: a new service belongs to nobody until the first AddRef.
    std::atomic<Uint32> mRefCount{0};
    Uint32 mServiceID = kSndEventServiceID;
    bool mb3DEnabled = true;
    // Off until SetSoundEnabled(true). Being atomic, it can be read on one thread while another
    // sets it.
    std::atomic<bool> mbSoundEnabled{false};
    cPXTimer mSlowTimer{cPXTimer::kMilliseconds};
    std::unique_ptr<cPXTimer> mpFrameTimer;
    // Empty after construction. Members are destroyed in reverse order, so a callback still set at
    // that point would outlive the client lists declared below; it has to be reset before then.
    std::optional<cKWCallbackClient> mpUpdateCallback;
    cPXCriticalSection mServiceLock;
    std::atomic<bool> mbUpdatesActive{true};

    tUpdatables mFastClients;
    tUpdatables mSlowClients;
    // A list entry holds only the client and not its group, so additions need one waiting list for
    // each group. A removal names no group, and one list of them is enough.
    tUpdatables mPendingFast;
    tUpdatables mPendingSlow;
    // The references held here keep a client alive until its removal is carried out, even if its
    // owner lets go of it during the walk.
    tUpdatables mPendingRemovals;
    // A count and not a flag, because walks can nest. When an inner walk takes it from 2 to 1, the
    // outer one still holds its place in the list, so pending changes have to wait for 0.
    std::atomic<Uint32> mUpdateDepth{0};
    cPXCriticalSection mUpdateLock;

    std::vector<cKWRefPtr<cISndOutput>> mOutputs;
    std::atomic<Uint32> mOutputDepth{0};
    cPXCriticalSection mOutputLock;

    tHandlers mHandlers;
    tHandlers mPendingHandlerAdds;
    // As with clients, the entry keeps the handler alive while it may still be inside its own
    // call.
    tHandlers mPendingHandlerRemovals;
    std::atomic<Uint32> mDispatchDepth{0};
    std::atomic<Uint32> mPendingChangeDepth{0};
    cPXCriticalSection mHandlerLock;

    // Ordered by key, so a position is not a lasting handle: with "mp3" and "wav" stored, adding
    // "aac" moves "mp3" from place 0 to place 1.
    std::map<std::string, Uint32> mExtensions;

    // An entry is a counted reference, so an object lives at least until its entry is dropped from
    // here.
    std::vector<cKWRefPtr<cIKWUnknown>> mDeferredReleases;
    cPXCriticalSection mDeferredLock;

    // Held in their base interface: their own interfaces belong to the register sets.
    cKWRefPtr<cIKWUnknown> mpRegisterSetManager;
    cKWRefPtr<cIKWUnknown> mpGroupTable;

    Uint32 mMasterVolume = 1024;
    float mPosition[3] = {0, 0, 0};
    // Before an orientation is set, the front points along +y and the top is the zero vector.
    // Elements are in x, y, z order.
    float mFront[3] = {0, 1, 0};
    float mTop[3] = {0, 0, 0};
    float mVelocity[3] = {0, 0, 0};
    float mDopplerFactor = 0;
    float mRolloffFactor = 1;
    float mDistanceFactor = 0;
    std::atomic<bool> mbShuttingDown{false};
    bool mbTestOutput = false;
};

// The update callback's step: milliseconds since its last call, 0 when the clock went back.
// Its memory of the last reading is one process-wide word.
Uint32 SndEventUpdateElapsed(Uint32 nowMs);
