#pragma once

#include "audio/cISnd3DSound.h"
#include "audio/engine/directsound/cSndDSSound.h"

// A sound played through 3D buffers, placed by position, velocity and distances. When the output
// will not make a 3D buffer it plays as an ordinary sound without placing.
class cSndDS3DSound : public cSndDSSound, public cISnd3DSound
{
public:
    cSndDS3DSound();
    cSndDS3DSound(const cPXString& name, Uint32 streamMode, bool headRelative);

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cSndDSSound::AddRef(); }
    Uint32 Release() override { return cSndDSSound::Release(); }

    // cISndSound, as far as it differs
    bool Play(Uint32 volume, bool loop, Uint32 mode) override;
    bool SetVolume(Uint32 volume) override;
    bool SetPan(Sint32) override { return false; }
    // No reverb unit in this output: accepted without effect.
    bool SetReverbMix(Uint32) override { return true; }
    bool ReleaseVoices() override;
    bool CreateVoice(cPXSoundBufferDesc* desc) override;
    bool CreateStreamBuffer(bool force) override;

    // The play position of the sound beside its place in the world.
    using cSndDSSound::GetPosition;
    using cSndDSSound::SetPosition;

    // cISnd3DSound
    cISndSound* GetSound() override { return static_cast<cISndSound*>(this); }
    void GetPosition(Float32* x, Float32* y, Float32* z) override;
    bool SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetVelocity(Float32* x, Float32* y, Float32* z) override;
    bool SetVelocity(Float32 x, Float32 y, Float32 z) override;
    void GetPositionAndVelocity(Float32* px, Float32* py, Float32* pz, Float32* vx, Float32* vy,
                                Float32* vz) override;
    bool SetPositionAndVelocity(Float32 px, Float32 py, Float32 pz, Float32 vx, Float32 vy,
                                Float32 vz) override;
    void SetDistanceClass(Uint32 distanceClass) override;
    void GetMinDistance(Float32* out) override;
    bool SetMinDistance(Float32 distance) override;
    void GetMaxDistance(Float32* out) override;
    bool SetMaxDistance(Float32 distance) override;
    bool SetHeadRelative(bool on) override
    {
        mbHeadRelative = on;
        return true;
    }
    bool IsHeadRelative() override { return mbHeadRelative; }

    // Set by the 3D system for the sounds it counts, so that only those uncount themselves.
    void MarkCounted() { mbCounted = true; }
    cPXSoundBuffer* Get3DBuffer() const { return m3DBuffers[0]; }

protected:
    ~cSndDS3DSound() override;
    Uint32 StreamRingFlags() override;
    void StreamRingMade(cPXSoundBuffer* ring) override;

private:
    // Takes a new first voice's 3D face; false when the output refuses it.
    bool _Take3D(cPXSoundBuffer* voice);

    cPXSoundBuffer* m3DBuffers[kSndVoiceSlots] = {};
    bool mbHeadRelative = false;
    bool mbCounted = false;
};
