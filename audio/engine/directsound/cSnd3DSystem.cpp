/*
 * Makes 3D sounds and stands in front of the real listener, forwarding listener calls to it. Init
 * fetches the output from the sound device, creates the listener and registers with the event
 * service; Shutdown takes back the registration and forgets the output but keeps the listener. The
 * listener is held twice, by the system and by the file-wide pointers that other code reads
 * through SndSharedListener and SndSharedListenerProps. Without a listener, setting position or
 * orientation reports success, while the property setters report failure.
 */
#include "audio/engine/directsound/cSnd3DSystem.h"

#include "audio/cISndDevice.h"
#include "audio/cISndEventService.h"
#include "audio/engine/directsound/cSndDS3DSound.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "util/cKWRefPtr.h"

namespace
{
// Both pointers own a reference: the first from AddRef in Init, the second from QueryInterface.
cISndListener* gpSnd3DListener = nullptr;
cISndListenerProps* gpSnd3DListenerProps = nullptr;

void SndDropSharedListener()
{
    if (gpSnd3DListenerProps)
        gpSnd3DListenerProps->Release();
    gpSnd3DListenerProps = nullptr;
    if (gpSnd3DListener)
        gpSnd3DListener->Release();
    gpSnd3DListener = nullptr;
}
} // namespace

cISndListener* SndSharedListener()
{
    // Lent without a reference of its own; null until Init has made a listener and again once the
    // system is destroyed.
    return gpSnd3DListener;
}

cISndListenerProps* SndSharedListenerProps()
{
    return gpSnd3DListenerProps;
}

cSnd3DSystem::~cSnd3DSystem()
{
    SndDropSharedListener();
    ReleaseListener();
}

cIKWUnknown* cSnd3DSystem::Create()
{
    // The same face that QueryInterface answers for kKWUnknownIID.
    return static_cast<cISnd3DSystem*>(new cSnd3DSystem());
}

bool cSnd3DSystem::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The output face is handed to the event service directly and not answered here.
    if (iid == kKWUnknownIID || iid == kSnd3DSystemIID)
        *out = static_cast<cISnd3DSystem*>(this);
    else if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else if (iid == kSndListenerIID)
        *out = static_cast<cISndListener*>(this);
    else if (iid == kSndListenerPropsIID)
        *out = static_cast<cISndListenerProps*>(this);
    else
        return false;
    // One count covers all faces. A caller who asks for the listener gets this system, whose
    // methods forward to mpListener.
    AddRef();
    return true;
}

Uint32 cSnd3DSystem::AddRef()
{
    return ++mRefCount;
}

Uint32 cSnd3DSystem::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cSnd3DSystem::Get3DCaps(cSnd3DCaps& out)
{
    // mCaps is fetched anew on each call, so the free counts are current; out stays untouched on
    // failure.
    if (!mpOutput || mpOutput->GetCaps(mCaps) != kPXSoundOk)
        return false;
    out.maxHw3DAll = mCaps.maxHw3DAll;
    out.maxHw3DStatic = mCaps.maxHw3DStatic;
    out.maxHw3DStreaming = mCaps.maxHw3DStreaming;
    out.freeHw3DAll = mCaps.freeHw3DAll;
    out.freeHw3DStatic = mCaps.freeHw3DStatic;
    out.freeHw3DStreaming = mCaps.freeHw3DStreaming;
    return true;
}

bool cSnd3DSystem::Clamp3DCaps(Uint32& count)
{
    if (!mpOutput || mpOutput->GetCaps(mCaps) != kPXSoundOk)
        return false;
    // The count is lowered but not raised: with maxHw3DAll at 16, 64 becomes 16 and 8 stays 8. The
    // result is also kept in mMax3DSounds.
    if (mCaps.maxHw3DAll < count)
        count = mCaps.maxHw3DAll;
    mMax3DSounds = count;
    return true;
}

namespace
{
// Hands out a new 3D sound counted by the system, or false with out null.
template <typename tAttach>
bool Snd3DMake(cSnd3DSystem& system, cISnd3DSound** out, cSndDS3DSound* sound, tAttach attach)
{
    // hold keeps the new sound alive through the call and lets it go on an early return; the
    // caller's own reference comes from QueryInterface.
    cKWRefPtr<cSndDS3DSound> hold(sound);
    if (!out)
        return false;
    *out = nullptr;
    if (!sound->QueryInterface(kSnd3DSoundIID, reinterpret_cast<void**>(out)) || !*out)
        return false;
    // Count and mark go together, and only after the caller has its reference, so a sound that
    // fails above leaves the count alone.
    system.Increment3DCount();
    sound->MarkCounted();
    cKWRefPtr<cISndSourceAttach> attachFace;
    // The source is attached before Init. The result does not depend on it: true says that the
    // sound was made, not that its source was accepted.
    if (sound->QueryInterface(kSndSourceAttachIID, attachFace.AsPPVoid()))
        attach(*sound, *attachFace);
    static_cast<cISndSound*>(sound)->Init();
    return true;
}
} // namespace

bool cSnd3DSystem::Create3DSoundFromSource(cISnd3DSound** out, cISndDataSource* source,
                                           Uint32 streamMode)
{
    return Snd3DMake(*this, out, new cSndDS3DSound(),
                     [&](cSndDS3DSound&, cISndSourceAttach& attach)
                     { attach.SetDataSource(source, streamMode); });
}

bool cSnd3DSystem::Create3DSoundFromFile(cISnd3DSound** out, const cPXString& name,
                                         Uint32 streamMode, bool headRelative)
{
    return Snd3DMake(*this, out, new cSndDS3DSound(name, streamMode, headRelative),
                     [&](cSndDS3DSound& sound, cISndSourceAttach&)
                     { static_cast<cISndSound&>(sound).SetFile(name, streamMode); });
}

bool cSnd3DSystem::Create3DSound(cISnd3DSound** out)
{
    return Snd3DMake(*this, out, new cSndDS3DSound(), [](cSndDS3DSound&, cISndSourceAttach&) {});
}

bool cSnd3DSystem::ReleaseListener()
{
    if (!mpListener)
        return false;
    // Gives back the system's own reference; the shared pointer may hold another, so the listener
    // can live on.
    mpListener->Release();
    mpListener = nullptr;
    return true;
}

bool cSnd3DSystem::Init()
{
    mExtraCount = 0;
    m3DCount = 0;
    mpEvents = KWGetCachedService23CECBA0();
    // With 3D switched off, success is reported without fetching an output or making a listener.
    if (mpEvents && !mpEvents->Is3DEnabled())
        return true;
    cKWRefPtr<cISndDevice> device;
    // device is local to Init, so mpOutput is a borrowed pointer that Shutdown has to forget.
    if (KWGetSystemService(kSndDeviceServiceID, kSndDeviceIID, device))
        mpOutput = device->GetDirectSound();
    if (!mpOutput)
        return false;
    Get3DCaps(m3DCaps);
    cIKWCOM* com = KWGetCOM();
    cISndListener* made = nullptr;
    // A listener that outlived Shutdown is kept, so a second Init makes no new one.
    if (!mpListener && com &&
        com->GetClassObject(kSndListenerClassID, kSndListenerIID,
                            reinterpret_cast<void**>(&made)) &&
        made)
    {
        mpListener = made;
        // An earlier listener must leave the shared pointers first, or overwriting them would lose
        // its references.
        SndDropSharedListener();
        gpSnd3DListener = mpListener;
        gpSnd3DListener->AddRef();
        mpListener->Init();
        cISndListenerProps* props = nullptr;
        // The reference gained here passes to the shared pointer, and SndDropSharedListener gives
        // it back.
        if (mpListener->QueryInterface(kSndListenerPropsIID, reinterpret_cast<void**>(&props)))
            gpSnd3DListenerProps = props;
    }
    if (mpEvents)
        mpEvents->AddOutput(static_cast<cISndOutput*>(this));
    return true;
}

bool cSnd3DSystem::Shutdown()
{
    if (mpEvents)
        mpEvents->RemoveOutput(static_cast<cISndOutput*>(this));
    // The output goes with the device; the listener stays until the system is released.
    mpOutput = nullptr;
    return true;
}

// The listener face

void cSnd3DSystem::CommitDeferred()
{
    if (mpListener)
        mpListener->CommitDeferred();
}

void cSnd3DSystem::GetPosition(float& x, float& y, float& z)
{
    // Without a listener the caller's values stay as they were.
    if (mpListener)
        mpListener->GetPosition(x, y, z);
}

bool cSnd3DSystem::SetPosition(float x, float y, float z)
{
    // Having no listener counts as done, so callers need no special case when 3D is off.
    return !mpListener || mpListener->SetPosition(x, y, z);
}

void cSnd3DSystem::GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX,
                                  float& topY, float& topZ)
{
    if (mpListener)
        mpListener->GetOrientation(frontX, frontY, frontZ, topX, topY, topZ);
}

bool cSnd3DSystem::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                  float topZ)
{
    return !mpListener || mpListener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ);
}

// The listener's properties face

template <typename tWork>
bool cSnd3DSystem::_WithProps(tWork&& work)
{
    // Asks the listener for its properties face on each call and releases it straight after work,
    // so work must not keep the pointer. False means no listener, no such face, or a false from
    // work itself.
    cISndListenerProps* props = nullptr;
    if (!mpListener ||
        !mpListener->QueryInterface(kSndListenerPropsIID, reinterpret_cast<void**>(&props)) ||
        !props)
        return false;
    const bool result = work(props);
    props->Release();
    return result;
}

void cSnd3DSystem::GetVelocity(float& x, float& y, float& z)
{
    // The true only satisfies _WithProps, whose result is not used here.
    _WithProps(
        [&](cISndListenerProps* props)
        {
            props->GetVelocity(x, y, z);
            return true;
        });
}

bool cSnd3DSystem::SetVelocity(float x, float y, float z)
{
    return _WithProps([&](cISndListenerProps* props) { return props->SetVelocity(x, y, z); });
}

void cSnd3DSystem::GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                          float& velocityY, float& velocityZ, float& frontX, float& frontY,
                          float& frontZ, float& topX, float& topY, float& topZ)
{
    _WithProps(
        [&](cISndListenerProps* props)
        {
            props->GetAll(positionX, positionY, positionZ, velocityX, velocityY, velocityZ, frontX,
                          frontY, frontZ, topX, topY, topZ);
            return true;
        });
}

bool cSnd3DSystem::SetAll(float positionX, float positionY, float positionZ, float velocityX,
                          float velocityY, float velocityZ, float frontX, float frontY,
                          float frontZ, float topX, float topY, float topZ)
{
    // Unlike SetPosition, this fails when there is no listener, although it sets the position too.
    return _WithProps(
        [&](cISndListenerProps* props)
        {
            return props->SetAll(positionX, positionY, positionZ, velocityX, velocityY, velocityZ,
                                 frontX, frontY, frontZ, topX, topY, topZ);
        });
}

void cSnd3DSystem::GetDopplerFactor(float& factor)
{
    _WithProps(
        [&](cISndListenerProps* props)
        {
            props->GetDopplerFactor(factor);
            return true;
        });
}

bool cSnd3DSystem::SetDopplerFactor(float factor)
{
    return _WithProps([&](cISndListenerProps* props) { return props->SetDopplerFactor(factor); });
}

void cSnd3DSystem::GetRolloffFactor(float& factor)
{
    _WithProps(
        [&](cISndListenerProps* props)
        {
            props->GetRolloffFactor(factor);
            return true;
        });
}

bool cSnd3DSystem::SetRolloffFactor(float factor)
{
    return _WithProps([&](cISndListenerProps* props) { return props->SetRolloffFactor(factor); });
}

void cSnd3DSystem::GetDistanceFactor(float& factor)
{
    // Nothing is written without a listener, so a caller that needs a fallback sets factor
    // beforehand.
    _WithProps(
        [&](cISndListenerProps* props)
        {
            props->GetDistanceFactor(factor);
            return true;
        });
}

bool cSnd3DSystem::SetDistanceFactor(float factor)
{
    return _WithProps([&](cISndListenerProps* props) { return props->SetDistanceFactor(factor); });
}
