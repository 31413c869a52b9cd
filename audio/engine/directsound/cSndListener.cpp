/*
 * Passes position, orientation, velocity and 3D factors between the engine and the listener of the
 * primary sound buffer. Init has to find that listener first; until then setters report success
 * and drop their values, except for the distance factor, which is kept and handed over later.
 * Orientation and velocity are set as deferred and wait for a commit, which CommitDeferred,
 * SetPosition and SetAll perform. The single factors take effect at once.
 */
#include "audio/engine/directsound/cSndListener.h"

#include "audio/cISnd3DSystem.h"
#include "audio/cISndDevice.h"
#include "framework/KWSystemServices.h"
#include "platform/PXSoundBuffer.h"
#include "util/cKWRefPtr.h"

cSndListener::~cSndListener()
{
    // The reference gained from GetListener in Init is given back here, or in a later Init that
    // replaces it.
    if (mpListener)
        mpListener->Release();
}

cIKWUnknown* cSndListener::Create()
{
    // The cast settles which of the two bases stands for the object; QueryInterface gives the same
    // one for kKWUnknownIID, so identity comparisons hold.
    return static_cast<cISndListener*>(new cSndListener());
}

bool cSndListener::QueryInterface(Uint32 iid, void** out)
{
    // On a null out or an unknown id nothing is written and no reference is added.
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kSndListenerIID)
        *out = static_cast<cISndListener*>(this);
    else if (iid == kSndListenerPropsIID)
        *out = static_cast<cISndListenerProps*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndListener::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndListener::Release()
{
    // A count of 0 or 1 both lead to deletion, so the unsigned counter never wraps below zero.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cSndListener::Init()
{
    cKWRefPtr<cISndDevice> device;
    cKWRefPtr<cISnd3DSystem> system;
    // Missing services are no failure: Init answers true and keeps what it had. The 3D system only
    // has to exist; nothing is called on it here.
    if (!KWGetSystemService(kSndDeviceServiceID, kSndDeviceIID, device) ||
        !KWGetSystemService(kSnd3DSystemServiceID, kSnd3DSystemIID, system))
        return true;
    cPXSoundBuffer* primary = device->GetPrimaryBuffer();
    if (!primary)
        return true;
    // A repeated Init drops the old listener only once a primary buffer is at hand to supply a new
    // one.
    if (mpListener)
    {
        mpListener->Release();
        mpListener = nullptr;
    }
    if (primary->GetListener(&mpListener) != kPXSoundOk)
    {
        // Back to null, so the other methods take the path without a listener.
        mpListener = nullptr;
        return false;
    }
    // Hands over a factor that was set before there was a listener to receive it.
    mpListener->SetDistanceFactor(mDistanceFactor, kPXSound3DImmediate);
    return true;
}

void cSndListener::CommitDeferred()
{
    if (mpListener)
        mpListener->CommitDeferredSettings();
}

void cSndListener::GetPosition(float& x, float& y, float& z)
{
    cPXSoundVector at;
    // On failure the caller's variables keep their values, so they should be initialised
    // beforehand.
    if (!mpListener || mpListener->GetPosition(&at) != kPXSoundOk)
        return;
    x = at.x;
    y = at.y;
    z = at.z;
}

bool cSndListener::SetPosition(float x, float y, float z)
{
    if (!mpListener)
        return true;
    // A refused position keeps the last one; the commit still carries the deferred settings.
    mpListener->SetPosition(x, y, z, kPXSound3DImmediate);
    return mpListener->CommitDeferredSettings() == kPXSoundOk;
}

void cSndListener::GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX,
                                  float& topY, float& topZ)
{
    cPXSoundVector front, top;
    if (!mpListener || mpListener->GetOrientation(&front, &top) != kPXSoundOk)
        return;
    frontX = front.x;
    frontY = front.y;
    frontZ = front.z;
    topX = top.x;
    topY = top.y;
    topZ = top.z;
}

bool cSndListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                  float topZ)
{
    if (!mpListener)
        return true;
    // Deferred: true means the values were accepted, and they are heard after the next commit.
    return mpListener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ,
                                      kPXSound3DDeferred) == kPXSoundOk;
}

void cSndListener::GetVelocity(float& x, float& y, float& z)
{
    cPXSoundVector velocity;
    if (!mpListener || mpListener->GetVelocity(&velocity) != kPXSoundOk)
        return;
    x = velocity.x;
    y = velocity.y;
    z = velocity.z;
}

bool cSndListener::SetVelocity(float x, float y, float z)
{
    if (!mpListener)
        return true;
    return mpListener->SetVelocity(x, y, z, kPXSound3DDeferred) == kPXSoundOk;
}

void cSndListener::GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                          float& velocityY, float& velocityZ, float& frontX, float& frontY,
                          float& frontZ, float& topX, float& topY, float& topZ)
{
    // The three reads succeed or fail separately, so a failed one leaves its own arguments
    // untouched beside fresh values in the others.
    GetPosition(positionX, positionY, positionZ);
    GetVelocity(velocityX, velocityY, velocityZ);
    GetOrientation(frontX, frontY, frontZ, topX, topY, topZ);
}

bool cSndListener::SetAll(float positionX, float positionY, float positionZ, float velocityX,
                          float velocityY, float velocityZ, float frontX, float frontY,
                          float frontZ, float topX, float topY, float topZ)
{
    if (!mpListener)
        return true;
    // All three are deferred and then applied by one commit, so no mixture of old position and new
    // orientation is heard. The result is that of the commit alone.
    mpListener->SetPosition(positionX, positionY, positionZ, kPXSound3DDeferred);
    mpListener->SetVelocity(velocityX, velocityY, velocityZ, kPXSound3DDeferred);
    mpListener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ, kPXSound3DDeferred);
    return mpListener->CommitDeferredSettings() == kPXSoundOk;
}

void cSndListener::GetDopplerFactor(float& factor)
{
    if (mpListener)
        mpListener->GetDopplerFactor(&factor);
}

bool cSndListener::SetDopplerFactor(float factor)
{
    if (!mpListener)
        return true;
    return mpListener->SetDopplerFactor(factor, kPXSound3DImmediate) == kPXSoundOk;
}

void cSndListener::GetRolloffFactor(float& factor)
{
    if (mpListener)
        mpListener->GetRolloffFactor(&factor);
}

bool cSndListener::SetRolloffFactor(float factor)
{
    if (!mpListener)
        return true;
    return mpListener->SetRolloffFactor(factor, kPXSound3DImmediate) == kPXSoundOk;
}

bool cSndListener::SetDistanceFactor(float factor)
{
    // Stored first, as the 3D sounds divide by what this answers.
    mDistanceFactor = factor;
    if (!mpListener)
        return true;
    // If the layer refuses the factor the answer is false, yet GetDistanceFactor already returns
    // the new value.
    return mpListener->SetDistanceFactor(factor, kPXSound3DImmediate) == kPXSoundOk;
}
