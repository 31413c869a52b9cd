/*
 * Declares a single object that stands behind five interfaces: the 3D sound system, a system
 * service, a sound output, a listener and the listener's properties. Listener and property calls
 * are meant for the shared listener, so the class keeps no position, velocity or factor of its
 * own. Its output part and much of its service part are fixed answers. It also keeps two plain
 * counters for callers; a counted 3D sound takes itself off one of them when it is destroyed.
 */
#pragma once

#include "audio/cISnd3DSystem.h"
#include "audio/cISndListener.h"
#include "audio/cISndListenerProps.h"
#include "audio/cISndOutput.h"
#include "framework/cIKWSystemService.h"
#include "platform/PXSoundBuffer.h"

class cISndEventService;

// The listener made by the 3D system's Init, held for the process's 3D sounds; null while there
// is none. No reference added.
cISndListener* SndSharedListener();
cISndListenerProps* SndSharedListenerProps();

// The 3D sound system service: reads the output's 3D limits, owns the listener and passes the
// event service's listener calls on to it.
class cSnd3DSystem : public cISnd3DSystem,
                     public cIKWSystemService,
                     public cISndOutput,
                     public cISndListener,
                     public cISndListenerProps
{
public:
    cSnd3DSystem() = default;
    // Copying is ruled out because the reference count and the held pointers belong to one object.
    cSnd3DSystem(const cSnd3DSystem&) = delete;
    cSnd3DSystem& operator=(const cSnd3DSystem&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISnd3DSystem
    bool Get3DCaps(cSnd3DCaps& out) override;
    bool Clamp3DCaps(Uint32& count) override;
    bool Create3DSoundFromSource(cISnd3DSound** out, cISndDataSource* source,
                                 Uint32 streamMode) override;
    bool Create3DSoundFromFile(cISnd3DSound** out, const cPXString& name, Uint32 streamMode,
                               bool headRelative) override;
    bool Create3DSound(cISnd3DSound** out) override;
    bool ReleaseListener() override;
    // Hands out the held pointer without adding a reference; it is null until a listener has been
    // set.
    cISndListener* GetListener() override { return mpListener; }
    // The counter is unsigned and has no floor, so each decrement must pair with an earlier
    // increment: one too many at 0 wraps to 4294967295.
    void IncrementExtraCount() override { ++mExtraCount; }
    void DecrementExtraCount() override { --mExtraCount; }
    Uint32 GetExtraCount() override { return mExtraCount; }
    void Increment3DCount() override { ++m3DCount; }
    // Called from the destructor of cSndDS3DSound, and only for sounds marked as counted, which
    // keeps this in step with the increments.
    void Decrement3DCount() override { --m3DCount; }
    Uint32 Get3DCount() override { return m3DCount; }

    // cIKWSystemService; Init and Shutdown serve the listener face too.
    Uint32 GetServiceID() const override { return mServiceId; }
    void SetServiceID(Uint32 serviceId) override { mServiceId = serviceId; }
    Sint32 GetServicePriority() const override { return 499998; }
    bool IsServiceRunning() const override { return true; }
    // Ignored: IsServiceRunning answers true whatever is passed here.
    void SetServiceRunning(bool) override {}
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32) override { return false; }
    bool OnTick(Uint32) override { return true; }
    Sint32 GetServiceIdlePriority() const override { return 499998; }

    // cISndOutput
    bool ApplyMasterVolume(Uint32) override { return true; }
    // A fixed answer, not a muted output. Sounds take the master volume from the event service in
    // cSndDSSound::SetVolume.
    Uint32 GetMasterVolume() override { return 0; }
    bool SetOutputFlag(Uint32) override { return true; }
    bool MarkOutput() override { return true; }
    bool GetOutputFlag() override { return false; }

    // cISndListener, passed on to the listener
    void CommitDeferred() override;
    void GetPosition(float& x, float& y, float& z) override;
    bool SetPosition(float x, float y, float z) override;
    void GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX, float& topY,
                        float& topZ) override;
    bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                        float topZ) override;
    // Returns the shared listener's properties and not this object, although this class has that
    // interface too.
    cISndListenerProps* GetProps() override { return SndSharedListenerProps(); }

    // cISndListenerProps, asked of the listener on every call
    void GetVelocity(float& x, float& y, float& z) override;
    bool SetVelocity(float x, float y, float z) override;
    void GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                float& velocityY, float& velocityZ, float& frontX, float& frontY, float& frontZ,
                float& topX, float& topY, float& topZ) override;
    bool SetAll(float positionX, float positionY, float positionZ, float velocityX, float velocityY,
                float velocityZ, float frontX, float frontY, float frontZ, float topX, float topY,
                float topZ) override;
    void GetDopplerFactor(float& factor) override;
    bool SetDopplerFactor(float factor) override;
    void GetRolloffFactor(float& factor) override;
    bool SetRolloffFactor(float factor) override;
    void GetDistanceFactor(float& factor) override;
    bool SetDistanceFactor(float factor) override;

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its lifetime
    // goes through the reference count.
    ~cSnd3DSystem();
    // A template with no body here, so it can be used only where its definition is visible.
    template <typename tWork>
    bool _WithProps(tWork&& work);

    // Starts at zero: construction by itself adds no reference.
    Uint32 mRefCount = 0;
    // SetServiceID can replace this, but 3D sounds look the system up under the constant.
    Uint32 mServiceId = kSnd3DSystemServiceID;
    Uint32 mMax3DSounds = 0;
    Uint32 mExtraCount = 0;
    Uint32 m3DCount = 0;
    cPXSoundCaps mCaps;
    cISndListener* mpListener = nullptr;
    cPXSoundDevice* mpOutput = nullptr;
    cSnd3DCaps m3DCaps;
    cISndEventService* mpEvents = nullptr;
};
