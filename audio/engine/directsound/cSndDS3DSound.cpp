/*
 * Adds placing in space to the ordinary sound by keeping a second reference to its first buffer in
 * m3DBuffers[0]. Static sounds get that buffer in CreateVoice and streamed ones through
 * StreamRingMade, and both go through _Take3D. The position, velocity and distance calls then act
 * on that slot, and most setters report failure or do nothing while it is empty. If no 3D buffer
 * can be had, creation falls back to the base class and the slot stays empty. Velocity is set
 * deferred and position at once.
 */
#include "audio/engine/directsound/cSndDS3DSound.h"

#include "audio/cISnd3DSystem.h"
#include "audio/cISndListener.h"
#include "audio/cISndListenerProps.h"
#include "audio/engine/directsound/cSnd3DSystem.h"
#include "framework/KWSystemServices.h"
#include "platform/PXSoundBuffer.h"

#include <cmath>

namespace
{
// Added to static buffers and stream rings alike, so that both kinds can be placed.
constexpr Uint32 kSnd3DVoiceFlags = kPXSoundBufferCtrl3D | kPXSoundBufferMute3DAtMax;
// Nearest distances for classes 1 to 10, before division by the listener's distance factor.
constexpr float kSnd3DClassDistances[10] = {1, 10, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
} // namespace

cSndDS3DSound::cSndDS3DSound()
{
    // 64 is the lowest priority that does not force a software buffer; see the tests against 64
    // below.
    mPriority = 64;
    mDefaultPlayMode = kSndPlayKeep;
}

cSndDS3DSound::cSndDS3DSound(const cPXString& name, Uint32 streamMode, bool headRelative)
    : cSndDS3DSound()
{
    // A second Play of a sound made by name starts it over, where the default constructor's mode
    // leaves it running.
    mDefaultPlayMode = kSndPlayRestart;
    mName = name;
    mStreamMode = streamMode;
    mbHeadRelative = headRelative;
}

cSndDS3DSound::~cSndDS3DSound()
{
    // Repeated here because the base destructor's call to ReleaseVoices no longer reaches this
    // class's override.
    for (cPXSoundBuffer*& buffer : m3DBuffers)
        if (buffer)
        {
            buffer->Release();
            buffer = nullptr;
        }
    // Only counted sounds subtract themselves, otherwise the system's count would fall below the
    // number it added. The system is looked up anew, and nothing happens if it is not found.
    if (mbCounted)
    {
        cKWRefPtr<cISnd3DSystem> system;
        if (KWGetSystemService(kSnd3DSystemServiceID, kSnd3DSystemIID, system))
            system->Decrement3DCount();
    }
}

cIKWUnknown* cSndDS3DSound::Create()
{
    // The same interface that the base QueryInterface returns for kKWUnknownIID.
    return static_cast<cISndSound*>(new cSndDS3DSound());
}

bool cSndDS3DSound::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != kSnd3DSoundIID)
        return cSndDSSound::QueryInterface(iid, out);
    *out = static_cast<cISnd3DSound*>(this);
    AddRef();
    return true;
}

bool cSndDS3DSound::Play(Uint32 volume, bool loop, Uint32 mode)
{
    if (IsSoundDisabled())
        return true;
    // Deferred listener and velocity settings take effect as the sound starts.
    if (cISndListener* listener = SndSharedListener())
        listener->CommitDeferred();
    return cSndDSSound::Play(volume, loop, mode);
}

bool cSndDS3DSound::SetVolume(Uint32 volume)
{
    if (IsSoundDisabled())
        return true;
    return cSndDSSound::SetVolume(volume);
}

bool cSndDS3DSound::ReleaseVoices()
{
    cPXCriticalSectionLock hold(mLock);
    // The 3D references go first, then the base drops the voices. Slot 0 of both arrays is the
    // same buffer held twice, so both must be released to free it.
    for (cPXSoundBuffer*& buffer : m3DBuffers)
        if (buffer)
        {
            buffer->Release();
            buffer = nullptr;
        }
    return cSndDSSound::ReleaseVoices();
}

bool cSndDS3DSound::_Take3D(cPXSoundBuffer* voice)
{
    // Reading the 3D mode serves as the test for 3D support; the value itself is not used.
    Uint32 mode = 0;
    if (!voice || voice->Get3DMode(&mode) != kPXSoundOk)
        return false;
    // The slot holds a reference of its own beside the one in mVoices. An older buffer in the slot
    // is overwritten without release, so the slot must be empty on entry.
    voice->AddRef();
    m3DBuffers[0] = voice;
    // The head-relative setting reaches the buffer only here; SetHeadRelative stores it for the
    // next buffer.
    if (mbHeadRelative)
        voice->Set3DMode(kPXSound3DModeHeadRelative, kPXSound3DImmediate);
    return true;
}

bool cSndDS3DSound::CreateVoice(cPXSoundBufferDesc* desc)
{
    if (IsSoundDisabled())
        return true;
    const bool given = desc != nullptr;
    cPXSoundFormat format;
    format.formatTag = mFormat.formatTag;
    format.channels = mFormat.channels;
    format.samplesPerSecond = mFormat.samplesPerSecond;
    format.averageBytesPerSecond = mFormat.averageBytesPerSecond;
    format.blockAlign = mFormat.blockAlign;
    format.bitsPerSample = mFormat.bitsPerSample;
    format.extraSize = mFormat.extraSize;
    cPXSoundBufferDesc own;
    if (!given)
    {
        own.flags = mBufferFlags;
        own.bytes = mBufferBytes;
        own.format = &format;
        desc = &own;
    }
    // DirectSound does not allow pan control together with 3D control, so pan is taken out. The
    // flags are changed in the caller's description when one was passed.
    desc->flags = (desc->flags | kSnd3DVoiceFlags) & ~kPXSoundBufferCtrlPan;
    if (mPriority < 64)
        desc->flags = (desc->flags | kPXSoundBufferLocSoftware) & ~kPXSoundBufferLocHardware;
    else
        desc->flags &= ~kPXSoundBufferLocSoftware;
    cPXSoundDevice* output = GetSharedDevice();
    cPXSoundBuffer* created = nullptr;
    const bool made = output && output->CreateBuffer(*desc, &created) == kPXSoundOk && created;
    if (made && _Take3D(created))
    {
        mVoices[0] = created;
        return true;
    }
    // A buffer was made but gave no 3D mode. It must go before the base class makes its own and
    // overwrites the slot.
    if (created)
        created->Release();
    mVoices[0] = nullptr;
    // Played without placing: an ordinary buffer, panned again unless the caller chose.
    desc->flags &= ~kSnd3DVoiceFlags;
    if (!given || made)
        desc->flags |= kPXSoundBufferCtrlPan;
    return cSndDSSound::CreateVoice(desc);
}

bool cSndDS3DSound::CreateStreamBuffer(bool force)
{
    if (IsSoundDisabled())
        return true;
    // The ring is filled from the start of the source, wherever an earlier reading stopped.
    if (mpSource)
        mpSource->Rewind();
    return cSndDSSound::CreateStreamBuffer(force);
}

Uint32 cSndDS3DSound::StreamRingFlags()
{
    // Follows the same rules as CreateVoice: 3D control without pan, and software mixing below
    // priority 64.
    return ((kSndSoundBufferFlags | kSnd3DVoiceFlags) & ~kPXSoundBufferCtrlPan) |
           (mPriority < 64 ? Uint32(kPXSoundBufferLocSoftware) : 0u);
}

void cSndDS3DSound::StreamRingMade(cPXSoundBuffer* ring)
{
    // A new ring replaces the old one, whose reference has to be dropped before _Take3D overwrites
    // the slot.
    if (m3DBuffers[0])
    {
        m3DBuffers[0]->Release();
        m3DBuffers[0] = nullptr;
    }
    _Take3D(ring);
}

void cSndDS3DSound::GetPosition(Float32* x, Float32* y, Float32* z)
{
    // On failure the caller's variables keep their values, so they should be set beforehand. Each
    // pointer may be null.
    float at[3] = {};
    if (!m3DBuffers[0] || m3DBuffers[0]->Get3DPosition(&at[0], &at[1], &at[2]) != kPXSoundOk)
        return;
    if (x)
        *x = at[0];
    if (y)
        *y = at[1];
    if (z)
        *z = at[2];
}

bool cSndDS3DSound::SetPosition(Float32 x, Float32 y, Float32 z)
{
    return m3DBuffers[0] &&
           m3DBuffers[0]->Set3DPosition(x, y, z, kPXSound3DImmediate) == kPXSoundOk;
}

void cSndDS3DSound::GetVelocity(Float32* x, Float32* y, Float32* z)
{
    cPXSoundVector velocity;
    if (!m3DBuffers[0] || m3DBuffers[0]->Get3DVelocity(&velocity) != kPXSoundOk)
        return;
    if (x)
        *x = velocity.x;
    if (y)
        *y = velocity.y;
    if (z)
        *z = velocity.z;
}

bool cSndDS3DSound::SetVelocity(Float32 x, Float32 y, Float32 z)
{
    if (IsSoundDisabled())
        return true;
    // Deferred, so the new velocity waits for the next commit, such as the one in Play.
    return m3DBuffers[0] && m3DBuffers[0]->Set3DVelocity(x, y, z, kPXSound3DDeferred) == kPXSoundOk;
}

void cSndDS3DSound::GetPositionAndVelocity(Float32* px, Float32* py, Float32* pz, Float32* vx,
                                           Float32* vy, Float32* vz)
{
    GetPosition(px, py, pz);
    GetVelocity(vx, vy, vz);
}

bool cSndDS3DSound::SetPositionAndVelocity(Float32 px, Float32 py, Float32 pz, Float32 vx,
                                           Float32 vy, Float32 vz)
{
    if (IsSoundDisabled())
        return true;
    if (!m3DBuffers[0])
        return false;
    m3DBuffers[0]->Set3DPosition(px, py, pz, kPXSound3DImmediate);
    return m3DBuffers[0]->Set3DVelocity(vx, vy, vz, kPXSound3DDeferred) == kPXSoundOk;
}

void cSndDS3DSound::SetDistanceClass(Uint32 distanceClass)
{
    cISndListenerProps* props = SndSharedListenerProps();
    if (!props)
        return;
    float factor = 0.0f;
    props->GetDistanceFactor(factor);
    // The listener stores any factor it is given; dividing by a bad one would place nothing.
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return;
    // Classes 0 and 1 both use the first entry and those above 10 the last. Class 3 gives index 2,
    // so 50; with a distance factor of 2 the minimum is 25 and the maximum 2500.
    const Uint32 index = distanceClass == 0 ? 0 : (distanceClass > 10 ? 9 : distanceClass - 1);
    const float nearest = kSnd3DClassDistances[index] / factor;
    SetMinDistance(nearest);
    SetMaxDistance(nearest * 100.0f);
}

void cSndDS3DSound::GetMinDistance(Float32* out)
{
    float distance = 0.0f;
    if (m3DBuffers[0] && m3DBuffers[0]->Get3DMinDistance(&distance) == kPXSoundOk && out)
        *out = distance;
}

bool cSndDS3DSound::SetMinDistance(Float32 distance)
{
    // Smaller values are raised to 1. Class 1 with factor 2 asks for 0.5 and gets 1, while its
    // maximum is still worked out from 0.5 and becomes 50.
    if (distance < 1.0f)
        distance = 1.0f;
    if (!m3DBuffers[0])
        return true;
    return m3DBuffers[0]->Set3DMinDistance(distance, kPXSound3DImmediate) == kPXSoundOk;
}

void cSndDS3DSound::GetMaxDistance(Float32* out)
{
    float distance = 0.0f;
    if (m3DBuffers[0] && m3DBuffers[0]->Get3DMaxDistance(&distance) == kPXSoundOk && out)
        *out = distance;
}

bool cSndDS3DSound::SetMaxDistance(Float32 distance)
{
    // Accepted without a 3D buffer, but the distance is not kept for a buffer made later.
    if (!m3DBuffers[0])
        return true;
    return m3DBuffers[0]->Set3DMaxDistance(distance, kPXSound3DImmediate) == kPXSoundOk;
}
