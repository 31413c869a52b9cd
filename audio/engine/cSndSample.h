/*
 * Presents one sample through six interfaces, so that callers can play it, place it in 3D, write
 * its registers or attach data without knowing the player behind it. Play and PlayWithParameters
 * both lead to StartPlayback and ignore what they are passed, and StopNow is the same as Stop.
 * Fades, reverb and file requests are answered with a fixed false, so a caller has to test the
 * result. Data arrives through SetDataSource, which cSndSampleSoundCreator calls before it gives
 * the sample its parent register set.
 */
#pragma once

#include "audio/cISnd3DSound.h"
#include "audio/cISndDataSource.h"
#include "audio/cISndRefreshable.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndSound.h"
#include "audio/cISndUpdatable.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cISndDataSource;
class cISndDataSourceManager;
class cISndRegisterSet;

// The engine's sound for one piece of sample data. It plays through a player object made on
// first need by the manager's default 2D or 3D class, and keeps every parameter in registers:
// its own set first, then the sets its Parent register names. Register writes that are not quiet
// push the new values to the player.
class cSndSample final : public cISndSound,
                         public cISnd3DSound,
                         public cISndUpdatable,
                         public cISndRegisters,
                         public cISndRefreshable,
                         public cISndSourceAttach
{
public:
    cSndSample();
    // Defined out of line because the reference pointers below release types that are declared
    // ahead here; their destruction has to be compiled where those types are complete.
    ~cSndSample() override;
    // The object carries its own reference count, so a copy would start with a count that none of
    // its holders had taken.
    cSndSample(const cSndSample&) = delete;
    cSndSample& operator=(const cSndSample&) = delete;

    static cIKWUnknown* Create();

    // With six interface bases the object has several addresses. A pointer returned for one iid
    // must be read back as that same interface, not cast to another through void*.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndSound
    bool Init() override { return true; }
    bool Close() override;
    bool PlayWithParameters(Uint32, Uint32, Uint32, Uint32) override { return StartPlayback(); }
    bool Play(Uint32, bool, Uint32) override { return StartPlayback(); }
    bool IsPlaying() override;
    bool Stop() override;
    bool StopNow() override { return Stop(); }
    bool StopAllVoices() override { return false; }
    Uint32 CountVoiceSlots() override { return 0; }
    Uint32 GetSoundId() override;
    void SetSoundId(Uint32 id) override;
    bool Prepare() override;
    bool Unload() override;
    bool IsLoaded() override;
    bool Pause(bool pause) override;
    bool Resume() override;
    bool IsPaused() override;
    Uint32 GetVolume() override;
    bool SetVolume(Uint32 volume) override;
    bool Fade(Uint32, Uint32, Uint32, bool) override { return false; }
    bool IsFading() override { return false; }
    Sint32 GetPan() override;
    bool SetPan(Sint32 pan) override;
    Uint32 GetFrequency() override;
    bool SetFrequency(Uint32 hertz) override;
    Uint32 GetBaseFrequency() override;
    bool SetTwoArguments(Uint32, Uint32) override { return false; }
    bool SetReverbMix(Uint32) override { return false; }
    // Priority is not stored: after SetPriority(5) this still returns 0.
    Sint32 GetPriority() override { return 0; }
    void SetPriority(Sint32) override {}
    void SetName(const cIKWString&) override {}
    bool GetName(cIKWString&) override { return false; }
    // Both file calls are refused; a sample gets its data from the source passed to SetDataSource.
    bool SetFileRange(const char*, Uint32, Uint32) override { return false; }
    bool SetFile(const cIKWString&, Uint32) override { return false; }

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
    void SetDistanceClass(Uint32) override {}
    void GetMinDistance(Float32* out) override;
    bool SetMinDistance(Float32 distance) override;
    void GetMaxDistance(Float32* out) override;
    bool SetMaxDistance(Float32 distance) override;
    bool SetHeadRelative(bool on) override;
    bool IsHeadRelative() override;

    // cISndUpdatable and cISndRefreshable: a sample has nothing to step or refresh.
    bool Update(Uint32) override { return true; }
    bool Refresh() override { return true; }

    // cISndRegisters
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override;
    // The result has no spare value to mean "not set"; HasRegister answers that question.
    Sint32 GetRegister(Uint32 id) override;
    void ClearRegister(Uint32 id, bool quiet) override;
    bool HasRegister(Uint32 id) override;
    bool SetRegisterFloat(Uint32 id, Float32 value, bool quiet) override;
    Float32 GetRegisterFloat(Uint32 id) override;

    // cISndSourceAttach
    bool SetDataSource(cISndDataSource* source, Uint32 mode) override;
    cISndDataSource* GetDataSource() override;

    // The volume last handed to the player.
    Sint32 GetEffectiveVolume() const { return mEffectiveVolume; }
    // The register chain, own set first.
    const std::vector<cKWRefPtr<cISndRegisterSet>>& GetChain() const { return mChain; }

private:
    bool StartPlayback();
    bool StopPlayer();
    bool IsPlayerPlaying();
    bool CreatePlayer();
    bool EnsurePlayer();
    void ApplyParameters();
    void ApplyPitch();
    bool OnRegisterChanged(Uint32 id);
    void RebuildChain();
    bool SetEffectA(Float32 value);
    bool SetEffectB(Uint32 slot, Uint32 id);
    // A float as a whole number of the register's width.
    bool SetWholeRegister(Uint32 number, Float32 value);

    // Starts at zero, so a new object has no owner until the first AddRef.
    Uint32 mRefCount = 0;
    Sint32 mEffectiveVolume = 1024;
    // Members are destroyed in reverse order of declaration, so this reference outlasts the ones
    // declared after it unless it is reset earlier. Moving the field changes that order.
    cKWRefPtr<cISndSound> mpPlayer;
    cKWRefPtr<cISndSourceAttach> mpPlayerSource;
    cKWRefPtr<cISndDataSource> mpDataSource;
    cKWRefPtr<cISndDataSourceManager> mpManager;
    // Order matters: a search from the front meets the sample's own value before an inherited one.
    std::vector<cKWRefPtr<cISndRegisterSet>> mChain;
};
